// The ledger as an .xls worksheet: the records byte for byte, the overwrite question, hidden columns,
// refusals and failures that leave nothing behind, and the pop-up item with its save dialog.
#include "support/DatasetGridSource.h"
#include "support/Fixture.h"

#include "data/sqlite/Schema.h"
#include "platform/QtDialogs.h"
#include "report/BiffWriter.h"
#include "report/GbkText.h"
#include "report/PrintExportActions.h"
#include "report/TExportProgress.h"
#include "report/TGridToExcel.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMetaProperty>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <optional>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace vadev;
using vadev::test::DatasetGridSource;
using vadev::test::Fixture;

namespace {
// One record as records() splits it: the type from the 4-byte header and the body without that
// header. row() and column() read little-endian 16-bit values from body bytes 0–1 and 2–3. text()
// skips 8 bytes of a LABEL body. In the cellRecords rows those 8 bytes are row, column, two more
// bytes, and the text length: 3 for "abc", 4 for the two GBK characters of 财务.
struct Record {
    quint16 type;
    QByteArray body;
    // Bodies shorter than 4 bytes, such as the empty body of the closing record, give row -1
    // instead of reading past the end.
    int row() const { return body.size() >= 4 ? static_cast<quint8>(body[0]) | static_cast<quint8>(body[1]) << 8 : -1; }
    int column() const { return static_cast<quint8>(body[2]) | static_cast<quint8>(body[3]) << 8; }
    QByteArray text() const { return body.mid(8); } // of a LABEL
};

// Walks the stream as back-to-back records, each a little-endian 2-byte type and 2-byte length
// followed by that many body bytes. For example, the closing bytes "0a000000" give type 0x000A
// with length 0 and an empty body, and the walk moves on by 4.
QList<Record> records(const QByteArray &bytes)
{
    QList<Record> list;
    // Stops once fewer than 4 bytes remain, so a partial header at the end is ignored. A body cut
    // short is taken as far as it goes.
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const auto type =
            static_cast<quint16>(static_cast<quint8>(bytes[at]) | static_cast<quint8>(bytes[at + 1]) << 8);
        const int length = static_cast<quint8>(bytes[at + 2]) | static_cast<quint8>(bytes[at + 3]) << 8;
        list.push_back({type, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    return list;
}

// The records of the worksheet, from its BOF on (the workbook part before it left out).
QList<Record> sheetRecords(const QByteArray &bytes)
{
    // The first 0x0809 record opens the workbook part and the second opens the worksheet. Fewer
    // than two gives an empty list.
    QList<Record> list = records(bytes);
    qsizetype bofs = 0;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].type == 0x0809 && ++bofs == 2)
            return list.mid(i);
    return {};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, so comparisons against it fail instead
    // of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gbk(const QString &text)
{
    // Encodes with the same encoder the writer uses, so the tests compare exact bytes rather than
    // decoded text.
    return GbkEncoder().encode(text);
}

void openLedger(Fixture &f)
{
    // Reads the ledger in day order. It must run again after the table changes so the query sees
    // the new rows.
    f.dm().ADOQuery15().setSql(QStringLiteral("select * from data order by day1"));
    f.dm().ADOQuery15().open();
}

// Uses a fresh exporter on every call, set up for the ledger and pointed at the grid. Progress
// stays off unless a test asks for it. The returned Outcome is what each test checks first.
TGridToExcel::Outcome exportTo(GridSource &grid, const QString &path, bool progress = false)
{
    TGridToExcel exporter;
    setUpLedgerExport(exporter, &grid);
    exporter.setShowProgress(progress);
    exporter.setFileName(path);
    return exporter.Export();
}

QStringList folderEntries(const QString &path)
{
    // Hidden entries are listed too, so a dot-named leftover from a write would break the
    // comparisons that expect only data.mdb.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneLineLedger();
    void cellRecords_data();
    void cellRecords();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void hiddenColumnsStayUnderTheirTitles();
    void nothingToWrite_data();
    void nothingToWrite();
    void failedWriteLeavesNothing();
    void newFileFollowsUmask_data();
    void newFileFollowsUmask();
    void fullDiskSaysWhy();
    void sheetRowLimit();
    void progressRedrawsOnlyVisibleSteps();
    void progressDrawsInFewSteps();
    void popupItemAndSaveDialog();
    void saveDialogLeavesTheQuestionToTheExporter_data();
    void saveDialogLeavesTheQuestionToTheExporter();
    void otherReadersGetEveryText_data();
    void otherReadersGetEveryText();
};

void TestExport::oneLineLedger()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("销售货款"),
              QStringLiteral("东方电器"), {100, 20, 80, 0, 0, 0});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    const QString path = f.path(QStringLiteral("ledger.xls"));
    QCOMPARE(exportTo(grid, path, true), TGridToExcel::Outcome::Written);

    const QByteArray bytes = readAll(path);
    // The workbook part: BOF, code page, the Chinese font, 24 cell formats (blank cells name the last),
    // the sheet's name and the place of its BOF, EOF.
    const QList<Record> all = records(bytes);
    // Read as a record header, the first four bytes give type 0x0809 and length 8. The whole
    // 8-byte body is compared too.
    QVERIFY(bytes.startsWith(QByteArray::fromHex("0908080000050500")));
    QCOMPARE(all[1].type, quint16(0x0042));
    QCOMPARE(all[1].body, QByteArray::fromHex("a803"));
    QCOMPARE(all[2].type, quint16(0x0031));
    // Byte 12 of the font record holds its character set.
    QCOMPARE(quint8(all[2].body.at(12)), quint8(134)); // GB2312 character set
    QCOMPARE(all[2].body.mid(15), gbk(QStringLiteral("宋体")));
    for (int i = 3; i < 3 + 24; ++i)
        QCOMPARE(all[i].type, quint16(0x00E0));
    // BOF, code page, font and 24 formats take indexes 0 to 26, so the sheet's record is at index
    // 27.
    const Record &sheet = all[27];
    QCOMPARE(sheet.type, quint16(0x0085));
    QCOMPARE(sheet.body.mid(7), gbk(QStringLiteral("财务统计报表")));
    // The sheet record's first four bytes give the absolute file offset of the worksheet's BOF.
    // Its name starts at body byte 7.
    const qsizetype sheetStart = qFromLittleEndian<quint32>(sheet.body.constData());
    QCOMPARE(all[28].type, quint16(0x000A));
    // The worksheet BOF has the same type and length as the workbook's, but a different body.
    QCOMPARE(bytes.mid(sheetStart, 8), QByteArray::fromHex("0908080000051000"));

    QVERIFY(bytes.endsWith(QByteArray::fromHex("0a000000")));
    // The worksheet: BOF, 3 header, 20 title, 12 data (10 columns + o + id), 10 footer, EOF.
    const QList<Record> list = records(bytes.mid(sheetStart));
    // 1 + 3 + 20 + 12 + 10 + 1 = 47 records.
    QCOMPARE(list.size(), 1 + 3 + 20 + 12 + 10 + 1);

    QCOMPARE(list[1].type, quint16(0x0204));
    // The title sits at row 0, column 3, with text length 0x000c = 12: six Chinese characters at 2
    // GBK bytes each.
    QCOMPARE(list[1].body, QByteArray::fromHex("0000030000000c00") + gbk(QStringLiteral("财务统计报表")));
    QCOMPARE(list[2].row(), 1);
    QCOMPARE(list[2].column(), 0);
    QCOMPARE(list[2].text(), gbk(QStringLiteral("制表人：Zenlo财务软件")));
    QCOMPARE(list[3].column(), 5);
    QCOMPARE(list[3].text(), gbk(QStringLiteral("制表时间：2010-09-16 10:30:00")));

    // Twenty titles in two rows of ten: row 2 + i / 10 and column i % 10. So list[8] (i = 4) is
    // row 2 column 4, list[13] is row 2 column 9, list[14] is row 3 column 0, and list[23] is row
    // 3 column 9.
    for (int i = 0; i < 20; ++i) {
        const Record &r = list[4 + i];
        QCOMPARE(r.type, quint16(0x0204));
        QCOMPARE(r.row(), 2 + i / 10);
        QCOMPARE(r.column(), i % 10);
    }
    QCOMPARE(list[4].text(), gbk(QStringLiteral("现   金   帐")));
    QCOMPARE(list[8].text(), gbk(QStringLiteral("收  入")));
    QCOMPARE(list[13].text(), gbk(QStringLiteral("支  出")));
    QCOMPARE(list[14].text(), gbk(QStringLiteral("收支类别")));
    QCOMPARE(list[23].text(), gbk(QStringLiteral("应付账款")));

    // Row 4 has LABELs in columns 0–3 and 10, NUMBERs in columns 4–9, and an RK for the id in
    // column 11.
    const QList<quint16> dataTypes{0x0204, 0x0204, 0x0204, 0x0204, 0x0203, 0x0203,
                                   0x0203, 0x0203, 0x0203, 0x0203, 0x0204, 0x027E};
    for (int i = 0; i < 12; ++i) {
        const Record &r = list[24 + i];
        QCOMPARE(r.type, dataTypes[i]);
        QCOMPARE(r.row(), 4);
        QCOMPARE(r.column(), i);
    }
    QCOMPARE(list[25].text(), QByteArray("2010-09-16"));
    QCOMPARE(list[26].text(), gbk(QStringLiteral("销售货款")));
    // Column 4 is a NUMBER. Its body from byte 6 is the little-endian 8-byte double.
    QCOMPARE(list[28].body.mid(6), QByteArray::fromHex("0000000000005940")); // 100.0
    QCOMPARE(list[35].body.mid(6), QByteArray::fromHex("06000000"));         // id 1 as RK

    // The footer before any balance summary: empty text cells.
    for (int i = 0; i < 10; ++i) {
        // Each footer cell is a LABEL whose length field, right after row, column and two bytes,
        // is zero.
        const Record &r = list[36 + i];
        QCOMPARE(r.type, quint16(0x0204));
        QCOMPARE(r.row(), 5);
        QCOMPARE(r.body.mid(6), QByteArray(2, '\0'));
    }
    // The written path is handed to the shell exactly once, and a new file raises no message.
    QCOMPARE(f.shell->files, QStringList{path});
    QVERIFY(f.dialogs->shown.isEmpty());

    // The published properties, in their order.
    QStringList names;
    const QMetaObject &meta = TGridToExcel::staticMetaObject;
    // Starting at propertyOffset leaves out QObject's own properties, so only the exporter's are
    // listed, in declaration order.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(names, QStringList({"Grid", "ShowProgress", "TitleName", "BeginDate", "EndDate", "UserName", "FileName"}));
    // A fresh exporter shows progress unless told otherwise.
    QVERIFY(TGridToExcel().ShowProgress());
}

void TestExport::cellRecords_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("expected");
    // Each expected value is a whole record with its header, placed at row 1, column 0. For "abc"
    // the length is 0x000b = 11: row 2 + column 2 + two bytes + text length 2 + three text bytes.
    QTest::newRow("abc at row 1, column 0") << "abc"
                                            << QByteArray::fromHex("04020b00010000000000030061626"
                                                                   "3");
    QTest::newRow("Chinese text in GBK") << "text 财务"
                                         << QByteArray::fromHex("04020c00010000000000"
                                                                "0400"
                                                                "b2c6cef1");
    // A character that GBK cannot encode becomes one byte, so the text length is 1.
    QTest::newRow("no GBK form") << "text 😀"
                                 << QByteArray::fromHex("04020900010000000000010"
                                                        "03f");
    // A null writes a 6-byte record of type 0x0201 with no text.
    QTest::newRow("null") << "null"
                          << QByteArray::fromHex("010206000100000017"
                                                 "00");
    QTest::newRow("0.0") << "double 0"
                         << QByteArray::fromHex("03020e00010000000000"
                                                "0000000000000000");
    // The RK value in these rows is the integer shifted left by 2 with bit 1 set. 0 gives
    // 0x00000002, -1 gives 0xfffffffe, and the id 1 in oneLineLedger gives 0x00000006.
    QTest::newRow("integer 0") << "integer 0"
                               << QByteArray::fromHex("7e020a00010000000000"
                                                      "02000000");
    QTest::newRow("integer -1") << "integer -1"
                                << QByteArray::fromHex("7e020a00010000000000"
                                                       "feffffff");
    // -536870912 is -2^29 and 536870911 is 2^29 - 1, the two ends of the 30-bit signed range.
    // Shifted and tagged, they give 0x80000002 and 0x7ffffffe.
    QTest::newRow("RK lowest") << "integer -536870912"
                               << QByteArray::fromHex("7e020a00010000000000"
                                                      "02000080");
    QTest::newRow("RK highest") << "integer 536870911"
                                << QByteArray::fromHex("7e020a00010000000000"
                                                       "feffff7f");
    // 2^29 no longer fits 30 bits: a NUMBER holding 536870912.0.
    QTest::newRow("past RK") << "integer 536870912"
                             << QByteArray::fromHex("03020e00010000000000"
                                                    "000000000000c041");
}

void TestExport::cellRecords()
{
    QFETCH(QString, cell);
    QFETCH(QByteArray, expected);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BiffWriter out(buffer);
    // The prefix chooses the writer call. A cell with no known prefix, such as "abc", is written
    // whole as a label.
    if (cell == QLatin1String("null"))
        out.blank(1, 0);
    else if (cell.startsWith(QLatin1String("text ")))
        out.label(1, 0, cell.mid(5));
    else if (cell.startsWith(QLatin1String("double ")))
        out.number(1, 0, cell.mid(7).toDouble());
    else if (cell.startsWith(QLatin1String("integer ")))
        out.integer(1, 0, cell.mid(8).toLongLong());
    else
        out.label(1, 0, cell);
    // The buffer holds the full record only after flush(). Comparing spaced hex makes a failure
    // show which byte differs.
    out.flush();
    QCOMPARE(buffer.data().toHex(' '), expected.toHex(' '));
}

void TestExport::overwriteQuestion_data()
{
    // The answer is stored as an int because that is the column's type. It is cast back to
    // MsgButton when queued.
    QTest::addColumn<int>("answer");
    QTest::newRow("yes replaces") << int(Yes);
    QTest::newRow("no keeps") << int(No);
}

void TestExport::overwriteQuestion()
{
    QFETCH(int, answer);
    Fixture f;
    f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-01"), QStringLiteral("房租"), QString(),
              {0, 0, 0, 30, 30});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    const QString path = f.path(QStringLiteral("old.xls"));
    // 100000 bytes is far more than a one-line sheet. After a Yes, a size under 2000 proves the
    // old tail was not left behind.
    const QByteArray earlier(100000, 'x');
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    // The answer is queued before the export, which takes it when it asks whether to replace.
    f.dialogs->answerNext(static_cast<MsgButton>(answer));
    const auto outcome = exportTo(grid, path);

    // Exactly one question is asked whatever the answer, and No leaves the old bytes and the shell
    // untouched.
    QCOMPARE(f.dialogs->shown.size(), 1);
    const MessageRequest &question = f.dialogs->shown.first().request;
    QCOMPARE(question.caption, QStringLiteral("提示"));
    QCOMPARE(question.text, QStringLiteral("已存在文件（") + path + QStringLiteral("），是否覆盖？"));
    QCOMPARE(question.buttons, Yes | No);
    QCOMPARE(question.defaultButton, No);
    QCOMPARE(question.icon, MsgIcon::Question);
    const QByteArray now = readAll(path);
    if (answer == Yes) {
        QCOMPARE(outcome, TGridToExcel::Outcome::Written);
        QVERIFY(now.startsWith(QByteArray::fromHex("0908")));
        QVERIFY(now.endsWith(QByteArray::fromHex("0a000000")));
        QVERIFY(now.size() < 2000); // replaced completely, nothing of the earlier file after it
        QCOMPARE(f.shell->files.size(), 1);
    } else {
        QCOMPARE(outcome, TGridToExcel::Outcome::Kept);
        QCOMPARE(now, earlier);
        QVERIFY(f.shell->files.isEmpty());
    }
    // No temporary or partial file is left beside the two expected entries, whichever answer was
    // given.
    QCOMPARE(folderEntries(f.folder.path()), QStringList({"data.mdb", "old.xls"}));
}

void TestExport::hiddenColumnsStayUnderTheirTitles()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QStringLiteral("甲"),
              {100, 20, 80});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    // Hiding columns 3 and 6 leaves 8 of 10. The visible columns 0, 1, 2, 4, 5, 7, 8, 9 are packed
    // into sheet columns 0–7. So original column 4 lands at 3 and original column 7 at 5.
    grid.setVisible(3, false); // 单位名称
    grid.setVisible(6, false); // 应收账款
    grid.setFooterText(QStringLiteral("收支合计余额：100(20)"));
    const QString path = f.path(QStringLiteral("hidden.xls"));
    QCOMPARE(exportTo(grid, path), TGridToExcel::Outcome::Written);
    const QList<Record> list = sheetRecords(readAll(path));

    // Cells are keyed by (row, column). BOF and EOF are left out because their bodies hold no cell
    // position.
    QHash<QPair<int, int>, Record> cells;
    for (const Record &r : list)
        if (r.type != 0x0809 && r.type != 0x000A)
            cells.insert({r.row(), r.column()}, r);
    // A missing cell gives a type-0 record with an empty body, whose text() is empty. The checks
    // then fail with a message instead of reading a missing entry.
    const auto at = [&](int row, int column) { return cells.value({row, column}, Record{0, {}}); };
    const auto has = [&](int row, int column) { return cells.contains({row, column}); };
    // Eight titles per level; each data cell under its own title; o and id after them.
    QVERIFY(has(3, 7) && !has(3, 8));
    QCOMPARE(at(3, 3).text(), gbk(QStringLiteral("合 计")));
    QCOMPARE(at(4, 3).type, quint16(0x0203));
    QCOMPARE(at(4, 3).body.mid(6), QByteArray::fromHex("0000000000005940"));
    QCOMPARE(at(3, 5).text(), gbk(QStringLiteral("合 计")));
    // The o and id columns follow straight after the eight visible ones, at 8 and 9, not at 10 and
    // 11.
    QCOMPARE(at(4, 8).text(), QByteArray("1")); // o
    QCOMPARE(at(4, 9).type, quint16(0x027E));   // id
    QVERIFY(!has(4, 10));
    // The footer text lands in sheet column 2, and no footer cell goes past the eight visible
    // columns.
    QCOMPARE(at(5, 2).text(), gbk(QStringLiteral("收支合计余额：100(20)")));
    QVERIFY(!has(5, 8));
}

void TestExport::nothingToWrite_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("closed ledger") << "closed";
    QTest::newRow("empty ledger") << "empty";
    QTest::newRow("blank file name") << "blank";
}

void TestExport::nothingToWrite()
{
    QFETCH(QString, state);
    Fixture f;
    // Three ways to have nothing to write. "closed" has a line but never opens the query. "empty"
    // opens a query with no lines. "blank" has lines but a name of only spaces.
    if (state != QLatin1String("empty"))
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QString(), {1});
    if (state != QLatin1String("closed"))
        openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    const QString path = state == QLatin1String("blank") ? QStringLiteral("  ") : f.path(QStringLiteral("x.xls"));
    // Progress is on here as well. In every case no file, no message and no shell call may follow.
    QCOMPARE(exportTo(grid, path, true), TGridToExcel::Outcome::NothingToWrite);
    QCOMPARE(folderEntries(f.folder.path()), QStringList{"data.mdb"});
    QVERIFY(f.dialogs->shown.isEmpty());
    QVERIFY(f.shell->files.isEmpty());
}

void TestExport::failedWriteLeavesNothing()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QString(), {1});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());

    // A folder that does not exist: the error's text, nothing made.
    const QString missing = f.path(QStringLiteral("no such folder/x.xls"));
    QCOMPARE(exportTo(grid, missing, true), TGridToExcel::Outcome::Failed);
    QCOMPARE(f.dialogs->shown.size(), 1);
    // The message puts 7 characters around the path. Requiring more than path + 8 means the
    // system's reason after them has at least 2 characters.
    QVERIFY(f.dialogs->lastText().startsWith(QStringLiteral("导出失败（") + missing + QStringLiteral("）：")));
    QVERIFY(f.dialogs->lastText().size() > missing.size() + 8);
    QCOMPARE(folderEntries(f.folder.path()), QStringList{"data.mdb"});

    // The whole sheet is written, then cannot take the place of what stands there (a folder): the
    // written copy is removed and the folder is untouched.
    f.dialogs->clear();
    const QString folder = f.path(QStringLiteral("taken.xls"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
    f.dialogs->answerNext(Yes);
    QCOMPARE(exportTo(grid, folder), TGridToExcel::Outcome::Failed);
    QCOMPARE(f.dialogs->shown.size(), 2);
    QVERIFY(f.dialogs->lastText().startsWith(QStringLiteral("导出失败（")));
    QCOMPARE(folderEntries(f.folder.path()), QStringList({"data.mdb", "taken.xls"}));
    // The folder standing at the target name keeps its contents, and the written copy is gone from
    // the parent folder.
    QCOMPARE(folderEntries(folder), QStringList{"inside"});
    QVERIFY(f.shell->files.isEmpty());
}

void TestExport::newFileFollowsUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // A new file starts from 0666 less the umask: 0666 & ~022 = 0644, 0666 & ~077 = 0600, 0666 &
    // ~002 = 0664.
    QTest::newRow("umask 022") << 022 << 0644;
    QTest::newRow("umask 077") << 077 << 0600;
    QTest::newRow("umask 002") << 002 << 0664;
}

// A sheet is the user's document, not the ledger: it gets what the user's umask gives any new file.
void TestExport::newFileFollowsUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QString(), {1});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    const QString path = f.path(QStringLiteral("sheet.xls"));
    // The previous umask is put back right after the export, before any QCOMPARE can return, so
    // later tests run under the usual mask.
    const mode_t previous = ::umask(static_cast<mode_t>(mask));
    const auto outcome = exportTo(grid, path);
    ::umask(previous);
    QCOMPARE(outcome, TGridToExcel::Outcome::Written);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask 07777 drops the file-type bits from st_mode, leaving only permission and special
    // bits.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

// A write the disk refuses says the system's reason. A file size limit stands in for a full disk: the write
// fails the same way, with its own errno.
void TestExport::fullDiskSaysWhy()
{
    Fixture f;
    // 300 lines make the sheet outgrow the 4096-byte size limit set below.
    for (int i = 0; i < 300; ++i)
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款%1").arg(i), QString(),
                  {1});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    const QString path = f.path(QStringLiteral("sheet.xls"));
    // With SIGXFSZ at its default, going past RLIMIT_FSIZE would end the process. Ignored, the
    // write instead fails with EFBIG. Both the limit and the handler are restored before any
    // check.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto outcome = exportTo(grid, path);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    QCOMPARE(outcome, TGridToExcel::Outcome::Failed);
    // The message must end with the system's text for EFBIG, decoded as local 8-bit. On failure
    // the whole message is printed.
    QVERIFY2(f.dialogs->lastText().endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(f.dialogs->lastText()));
    QCOMPARE(folderEntries(f.folder.path()), QStringList{"data.mdb"});
}

void TestExport::sheetRowLimit()
{
    Fixture f;
    // Two header rows, two title rows and the footer leave 65,531 rows for ledger lines.
    addDemoLines(f.dm().ADOConnection1(), 65532);
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    const QString path = f.path(QStringLiteral("big.xls"));
    // A sheet has rows 0 to 65535, and the 5 fixed rows leave 65531 for lines. 65532 lines are
    // refused before any file is made, and the message names both counts.
    QCOMPARE(exportTo(grid, path), TGridToExcel::Outcome::TooManyRows);
    QCOMPARE(f.dialogs->shown.size(), 1);
    QVERIFY(f.dialogs->lastText().contains(QStringLiteral("65531")));
    QVERIFY(f.dialogs->lastText().contains(QStringLiteral("65532")));
    QVERIFY(f.dialogs->lastText().contains(QStringLiteral("快速查询")));
    QVERIFY(!QFile::exists(path));

    f.dm().ADOConnection1().exec(QStringLiteral("delete from data where id = (select max(id) from data)"));
    // The query is run again after the delete, so the grid, still bound to it, now sees 65531
    // lines.
    openLedger(f);
    QCOMPARE(exportTo(grid, path), TGridToExcel::Outcome::Written);
    const QList<Record> list = records(readAll(path));
    // The last record is EOF, the 10 before it are the footer, and list.size() - 12 is the last
    // cell of the final data row.
    QCOMPARE(list.at(list.size() - 2).row(), 65535); // the footer on the last row a sheet has
    QCOMPARE(list.at(list.size() - 12).row(), 65534);
}

void TestExport::progressRedrawsOnlyVisibleSteps()
{
    // The bar is built for 65000 records and fed every position in turn.
    TExportProgress progress(65000);
    progress.show();
    QCOMPARE(progress.maximum(), 65000);
    for (int record = 1; record <= 65000; ++record)
        progress.setPosition(record);
    QCOMPARE(progress.position(), 65000);
    // One redraw per pixel of the bar at most, and at least one for each of most of them.
    QVERIFY2(progress.redraws() <= 260 && progress.redraws() >= 200, qPrintable(QString::number(progress.redraws())));
    QCOMPARE(progress.size(), QSize(300, 100));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
}

void TestExport::progressDrawsInFewSteps()
{
    for (const int records : {65000, 31, 7}) {
        TExportProgress progress(records);
        progress.show();
        for (int record = 1; record <= records; ++record)
            progress.setPosition(record);
        // The first step and one per thirtieth of the way at most, the last record's among them.
        QVERIFY2(progress.paints() <= 31, qPrintable(QString::number(progress.paints())));
        QVERIFY(progress.paints() >= std::min(records, 2));
        QCOMPARE(progress.position(), records);
    }
}

void TestExport::popupItemAndSaveDialog()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QString(), {1});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    QWidget window;
    // The actions are built on the grid with no printer.
    PrintExportActions actions(&window, nullptr, &grid);
    QCOMPARE(actions.Excel1()->text(), QStringLiteral("导出Excel"));
    QCOMPARE(actions.N5()->text(), QStringLiteral("打印报表"));

    // An empty choice means cancelled: the trigger asks once for a save name and writes nothing.
    f.dialogs->chooseNext(QString()); // cancelled
    actions.Excel1()->trigger();
    QCOMPARE(f.dialogs->fileRequests.size(), 1);
    const FileRequest &request = f.dialogs->fileRequests.first();
    QCOMPARE(request.kind, FileRequest::Save);
    QCOMPARE(request.filter, QStringLiteral("Microsoft Excel xls文件 (*.xls)"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("xls"));
    // The save dialog is told not to ask about replacing. The exporter's own question covers that,
    // as overwriteQuestion shows.
    QVERIFY(!request.confirmOverwrite);
    QCOMPARE(folderEntries(f.folder.path()), QStringList{"data.mdb"});

    const QString path = f.path(QStringLiteral("chosen.xls"));
    f.dialogs->chooseNext(path);
    // The chosen file did not exist, so no question or message appears and the path goes to the
    // shell.
    actions.Excel1()->trigger();
    const QList<Record> list = sheetRecords(readAll(path));
    QCOMPARE(list.at(1).text(), gbk(QStringLiteral("财务统计报表")));
    QCOMPARE(f.shell->files, QStringList{path});
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestExport::saveDialogLeavesTheQuestionToTheExporter_data()
{
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::newRow("the exporter asks") << false;
    QTest::newRow("the dialog asks") << true;
}

// The real save dialog asks its own question before replacing a file only when told to.
void TestExport::saveDialogLeavesTheQuestionToTheExporter()
{
    QFETCH(bool, confirmOverwrite);
    std::optional<bool> dialogAsks;
    QTimer driver;
    // Every 20 ms the timer looks for a visible file dialog among the top-level widgets. It
    // records whether the dialog will ask before replacing, then closes it. Closing gives an empty
    // choice.
    connect(&driver, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                dialogAsks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                dialog->close();
            }
    });
    driver.start(20);
    FileRequest request;
    request.kind = FileRequest::Save;
    request.confirmOverwrite = confirmOverwrite;
    QtDialogs dialogs;
    QCOMPARE(dialogs.chooseFile(nullptr, request), QString());
    // If no dialog ever appeared, dialogAsks stays empty and this comparison fails.
    QCOMPARE(dialogAsks, std::optional<bool>(confirmOverwrite));
}

void TestExport::otherReadersGetEveryText_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("gnumeric") << "ssconvert";
    QTest::newRow("xlrd") << "xlrd";
}

// Spreadsheet programs other than the one the format was made for read back every text and number.
void TestExport::otherReadersGetEveryText()
{
    QFETCH(QString, reader);
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("销售货款"),
              QStringLiteral("东方电器"), {100, 20, 80, 0, 0, 0});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-17"), QStringLiteral("办公用品"),
              QStringLiteral("文具店"), {0, 0, 0, 30.5, 30.5, 0});
    openLedger(f);
    DatasetGridSource grid(f.dm().ADOQuery15());
    grid.setFooterText(QStringLiteral("收支合计余额：69.5(-10.5)"));
    const QString path = f.path(QStringLiteral("两行.xls"));
    QCOMPARE(exportTo(grid, path), TGridToExcel::Outcome::Written);

    // Each reader writes the sheet as lines of cells separated by a tab.
    QProcess process;
    if (reader == QLatin1String("ssconvert")) {
        const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
        // Each reader is skipped when it is not installed, so a missing tool never counts as a
        // failure.
        if (ssconvert.isEmpty())
            QSKIP("ssconvert (Debian package gnumeric) is not installed");
        process.start(ssconvert, {QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"), QStringLiteral("-O"),
                                  QStringLiteral("separator='\t' quoting-mode=never"), path, QStringLiteral("fd://1")});
    } else {
        const QString script = QStringLiteral(
            "import sys, xlrd\n"
            "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
            "for r in range(sheet.nrows):\n"
            "    print('\\t'.join(('%.15g' % v) if isinstance(v, float) else v for v in sheet.row_values(r)))\n");
        process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        process.waitForFinished(60000);
        // A first run checks whether the module can be loaded.
        if (process.exitCode() != 0 && process.readAllStandardError().contains("No module named 'xlrd'"))
            QSKIP("xlrd (Debian package python3-xlrd) is not installed");
        // The probe's stderr may already have been read by the check above, so a second run
        // supplies the output and error text checked below.
        process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    }
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // A missing row or column gives an empty string through value(), so a short output fails the
    // comparison instead of indexing out of range.
    const auto cell = [&](int row, int column) {
        return lines.value(row).split(QLatin1Char('\t')).value(column).trimmed();
    };

    QCOMPARE(cell(0, 3), QStringLiteral("财务统计报表"));
    QCOMPARE(cell(1, 0), QStringLiteral("制表人：Zenlo财务软件"));
    QCOMPARE(cell(1, 5), QStringLiteral("制表时间：2010-09-16 10:30:00"));
    const QStringList bands{"现   金   帐", "现   金   帐", "现   金   帐", "现   金   帐", "收  入",
                            "收  入",       "收  入",       "支  出",       "支  出",       "支  出"};
    const QStringList titles{"收支类别", "日 期",    "项 目 摘 要", "单位名称", "合 计",
                             "已收金额", "应收账款", "合 计",       "已付金额", "应付账款"};
    for (int c = 0; c < 10; ++c) {
        QCOMPARE(cell(2, c), bands[c].trimmed());
        QCOMPARE(cell(3, c), titles[c]);
    }
    // Each line has ten ledger columns, then o, then the id. The ids 1 and 2 follow the order in
    // which the lines were added.
    const QList<QStringList> rows{
        {"收入", "2010-09-16", "销售货款", "东方电器", "100", "20", "80", "0", "0", "0", "1", "1"},
        {"支出", "2010-09-17", "办公用品", "文具店", "0", "0", "0", "30.5", "30.5", "0", "1", "2"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            QCOMPARE(cell(4 + r, c), rows[r][c]);
    // The footer text sits in column 2 of the row after the last line.
    QCOMPARE(cell(6, 2), QStringLiteral("收支合计余额：69.5(-10.5)"));
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
