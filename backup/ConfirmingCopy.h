#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vadev {

// A whole-file copy that never leaves a half-written target: the copy is written to a private temporary file
// beside the target, synced to disk and then renamed over it. A target that is an existing folder receives
// the copy under the source's name; an existing target file is replaced only after the user agrees.
class ConfirmingCopy {
public:
    enum class Outcome { Copied, Declined, Failed };

    struct Result {
        Outcome outcome = Outcome::Failed;
        QString target; // the file that was (or would have been) written
        QString reason; // why nothing was copied; empty when copied
        bool ok() const { return outcome == Outcome::Copied; }
        // 0 when the file was copied, otherwise not 0.
        int code() const { return static_cast<int>(outcome); }
    };

    // Fills the new, empty temporary file whose path it is given with the copy of source; throws
    // vadev::Error with the reason when it cannot.
    using Writer = std::function<void(const QString &temporaryFile)>;

    static Result copy(QWidget *parent, const QString &source, const QString &target, const Writer &write);
};

} // namespace vadev
