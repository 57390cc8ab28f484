#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace vadev {

// How much of a file the import takes: a file beyond them is refused whole, before anything is written, so a
// hostile file costs no more than these.
struct CsvLimits {
    qint64 maxFileBytes = 16 * 1024 * 1024;
    qsizetype maxRecordChars = 8 * 1024;
    int maxFields = 64;
    int maxRecords = 100000;
};

enum class CsvEncoding { Utf8, Gbk };
QString encodingName(CsvEncoding encoding); // as the import window shows it

// A CSV file read into records of cells, with the encoding and delimiter it was found to use.
struct CsvTable {
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar delimiter = QLatin1Char(',');
    std::vector<QStringList> records; // blank lines left out
    std::vector<int> lines;           // the file's line number (from 1) each record starts on
};

// UTF-8 (with or without a byte-order mark) when the bytes are valid UTF-8, else GBK; comma or semicolon,
// whichever the first record holds more of outside quotes. Quoted cells may hold delimiters, doubled quotes and
// line breaks. Throws vadev::Error saying what is wrong (and on which line) for an empty, binary, over-long
// or badly quoted file.
// A delimiter given (not null) is taken instead of the guess.
CsvTable parseCsv(const QByteArray &bytes, const CsvLimits &limits = {}, QChar delimiter = QChar());
// The bytes of the file, refused by its size before a byte is read. Throws vadev::Error.
QByteArray readCsvBytes(const QString &path, const CsvLimits &limits = {});
// Checks the size before reading a byte.
CsvTable readCsvFile(const QString &path, const CsvLimits &limits = {});

} // namespace vadev
