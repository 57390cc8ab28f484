#pragma once

#include "upgrade/UpgradeTexts.h"

#include <QPixmap>

namespace vadev {

// Settings of the upgrader's progress window, and the language of every upgrader text.
// The upgrader applies the language once when it is made (setLanguage(wlAuto)); a copy of the settings
// changes nothing by itself.
class TupSelfUpgraderWizard {
public:
    bool Enabled = true; // show the progress window during downloads
    QPixmap Pic118x218;  // replaces the window's side picture when not null
    bool StayOnTop = true;

    TupSelfUpgraderLanguage Language() const { return m_language; }
    // Takes effect at once for every upgrader window.
    void setLanguage(TupSelfUpgraderLanguage language)
    {
        m_language = language;
        SelectLanguage(language);
    }

private:
    TupSelfUpgraderLanguage m_language = wlAuto;
};

} // namespace vadev
