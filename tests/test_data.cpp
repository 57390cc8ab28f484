// The data store: opening data.mdb, the in-memory dataset, and the query routines.
#include "support/Fixture.h"

#include "data/DbError.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqlQuery.h"
#include "platform/Boxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <cmath>

#include <limits>

using namespace vadev;
using vadev::test::Fixture;

// Qt Test runs each private slot in turn; a slot ending in _data fills the rows that the slot of
// the same name without the suffix reads with QFETCH.
class TestData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openFailures_data();
    void openFailures();
    void datasetSortEditDelete();
    void datasetClosedAndEmptyErrors();
    void tableAppend();
    void fillComboOrder();
    void checkRoutinesRefuseBlanks();
    void execQueryWithoutMatch();
    void quoteIsOrdinaryText();
    void datasetKeepsEveryValue_data();
    void datasetKeepsEveryValue();
};

// Each row names how data.mdb is prepared before the open: not at all, 8192 bytes of 'x', a
// database created with a key other than databaseKey(), or a valid database cut down to 1000
// bytes.
void TestData::openFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a database") << "text";
    QTest::newRow("wrong key") << "key";
    QTest::newRow("truncated") << "truncated";
}

void TestData::openFailures()
{
    QFETCH(QString, setup);
    Fixture f(false);
    const QString path = f.path(QStringLiteral("data.mdb"));
    if (setup == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    } else if (setup == QLatin1String("key")) {
        createDatabase(path, "another key");
    } else if (setup == QLatin1String("truncated")) {
        createDatabase(path, databaseKey());
        QFile file(path);
        QVERIFY(file.resize(1000));
    }
    // The file's bytes are read before the open so that the comparison afterwards shows the failed
    // open changed none of them; a missing file gives an empty array, and that case is checked by
    // existence instead.
    const QByteArray before = QFile::exists(path) ? [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }()
                                                  : QByteArray();
    // In every row, including the missing file, constructing the data module must end with
    // DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, Tdmfm{QStringLiteral("data.mdb")});
    // Nothing is created or written by a failed open.
    if (setup == QLatin1String("missing")) {
        QVERIFY(!QFile::exists(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

// The statement orders by day1, so the rows start as a (09-01), b (09-02), c (09-03); each sort
// after it reorders the dataset in memory and is read back by row index.
void TestData::datasetSortEditDelete()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-02"), QStringLiteral("b"), QStringLiteral("乙"), {5});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-01"), QStringLiteral("a"), QStringLiteral("甲"),
              {0, 0, 0, 7});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-03"), QStringLiteral("c"), QString(), {1});
    SqlDataset &view = f.dm().ADOQuery15();
    OpenQuery(view, QStringLiteral("select * from data order by day1"));
    QCOMPARE(view.recordCount(), 3);
    QCOMPARE(view.recNo(), 0);
    QCOMPARE(view.field(view.fieldIndex(QStringLiteral("1"))).type, FieldType::Float);

    // Column 1 holds 0 for a, 5 for b and 1 for c, so sorting it descending puts b first.
    view.sort(QStringLiteral("1 DESC"));
    QCOMPARE(view.value(0, view.fieldIndex(QStringLiteral("b"))).toString(), QStringLiteral("b"));
    view.sort(QStringLiteral("day1"));
    QCOMPARE(view.value(0, view.fieldIndex(QStringLiteral("b"))).toString(), QStringLiteral("a"));
    view.sort(QStringLiteral("c DESC")); // a null sorts last when descending
    QCOMPARE(view.value(2, view.fieldIndex(QStringLiteral("b"))).toString(), QStringLiteral("c"));

    // Under the c DESC order row 2 is line c; posting changes the current row both in the dataset
    // and in the table, as the scalar query that follows reads.
    view.setRecNo(2);
    view.post({{QStringLiteral("b"), QStringLiteral("changed")}, {QStringLiteral("1"), 2.5}});
    QCOMPARE(view.fieldValue(QStringLiteral("b")).toString(), QStringLiteral("changed"));
    QCOMPARE(f.scalar(QStringLiteral("select \"1\" from data where b='changed'")).toDouble(), 2.5);

    // Which line comes first depends on the text order of the c column, so its b value is read,
    // not assumed, before the current row is deleted and then looked for in the table.
    view.first();
    const QString removed = view.fieldValue(QStringLiteral("b")).toString();
    view.deleteCurrent();
    QCOMPARE(view.recordCount(), 2);
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from data where b=?"), {removed}).toInt(), 0);
    view.sort(QString()); // back to the statement's order, without the deleted row
    QCOMPARE(view.recordCount(), 2);
}

// The closed-dataset error comes first because nothing has opened the dataset yet; once a select
// on the fixture's empty data table is open, the same call must fail with the empty-dataset
// message instead.
void TestData::datasetClosedAndEmptyErrors()
{
    Fixture f;
    SqlDataset &view = f.dm().ADOQuery15();
    try {
        view.deleteCurrent();
        QFAIL("no error on a closed dataset");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    OpenQuery(view, QStringLiteral("select * from data"));
    try {
        view.deleteCurrent();
        QFAIL("no error on an empty dataset");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot perform this operation on an empty dataset"));
    }
    // A statement the engine rejects leaves the dataset closed.
    QVERIFY_THROWS_EXCEPTION(DbError, OpenQuery(view, QStringLiteral("select * from nowhere")));
    QVERIFY(!view.isOpen());
}

// append returns the new row's id, and the stored amount is read back by that id to show the value
// reached column 1 of that very row.
void TestData::tableAppend()
{
    Fixture f;
    Table &table = f.dm().ADOTable5();
    table.open();
    const qint64 id = table.append({{QStringLiteral("a"), QStringLiteral("收入")},
                                    {QStringLiteral("day1"), QStringLiteral("2010-09-16")},
                                    {QStringLiteral("1"), 12.5},
                                    {QStringLiteral("o"), QStringLiteral("1")}});
    QVERIFY(id > 0);
    QCOMPARE(f.scalar(QStringLiteral("select \"1\" from data where id=?"), {id}).toDouble(), 12.5);
}

// Four rows are inserted with b set to b, a, a and null; the box must end with three items, the
// null first as empty text and the two a merged into one, and the edit text old must be replaced
// by an empty one.
void TestData::fillComboOrder()
{
    Fixture f;
    for (const QVariant &b :
         {QVariant(QStringLiteral("b")), QVariant(QStringLiteral("a")), QVariant(QStringLiteral("a")), QVariant()})
        f.dm().ADOConnection1().exec(QStringLiteral("insert into data (b, o) values (?, '1')"), {b});
    QComboBox box;
    box.setEditable(true);
    box.setEditText(QStringLiteral("old"));
    fillCombo(&box, [&] { return columnValues(f.dm().ADOQuery1(), QStringLiteral("b"), QStringLiteral("data")); });
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(0), QString());
    QCOMPARE(box.itemText(1), QStringLiteral("a"));
    QCOMPARE(box.itemText(2), QStringLiteral("b"));
    QCOMPARE(box.currentText(), QString());

    // With the table emptied a refill leaves no items; a column name carrying a statement
    // separator must be refused with DbError.
    f.dm().ADOConnection1().exec(QStringLiteral("delete from data"));
    fillCombo(&box, [&] { return columnValues(f.dm().ADOQuery1(), QStringLiteral("b"), QStringLiteral("data")); });
    QCOMPARE(box.count(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError,
                             OpenGroupedQuery(f.dm().ADOQuery1(), QStringLiteral("b; drop"), QStringLiteral("data")));
}

// The routines treat text made only of whitespace as empty; a refusal shows one warning box with
// the given text, an Ok button and the caption Warning, and moves the keyboard focus to the
// refused box.
void TestData::checkRoutinesRefuseBlanks()
{
    Fixture f(false);
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    window.show();
    // The window is activated and the focus put on another box first, so that focus on edit
    // afterwards can only come from the check.
    QApplication::setActiveWindow(&window);
    other->setFocus();

    edit->setText(QStringLiteral("   "));
    QVERIFY(!CheckEditFilled(edit, QStringLiteral("必须输入密码！")));
    QCOMPARE(f.dialogs->shown.size(), 1);
    QCOMPARE(f.dialogs->shown.last().request.caption, QStringLiteral("Warning"));
    QCOMPARE(f.dialogs->shown.last().request.icon, MsgIcon::Warning);
    QCOMPARE(f.dialogs->shown.last().request.buttons, int(Ok));
    QCOMPARE(f.dialogs->lastText(), QStringLiteral("必须输入密码！"));
    // QTRY_VERIFY polls, giving the focus events time to arrive.
    QTRY_VERIFY(edit->hasFocus());

    edit->setText(QStringLiteral(" x "));
    QVERIFY(CheckEditFilled(edit, QStringLiteral("unused")));
    QCOMPARE(edit->text(), QStringLiteral(" x ")); // the box keeps its blanks
    combo->setEditText(QStringLiteral("\t"));
    QVERIFY(!CheckComboFilled(combo, QStringLiteral("必须选择用户！")));
    QCOMPARE(f.dialogs->shown.size(), 2);
}

// An update that matches no row is not an error: no message is shown and the query is not left
// open.
void TestData::execQueryWithoutMatch()
{
    Fixture f;
    ExecQuery(f.dm().ADOQuery1(), QStringLiteral("update userdb set passwd='x' where username=?"),
              {QStringLiteral("nobody")});
    QVERIFY(!f.dm().ADOQuery1().isOpen());
    QVERIFY(f.dialogs->shown.isEmpty());
}

// The quote sits inside a bound parameter, so the LIKE pattern %'Bri% matches the one line
// O'Brien.
void TestData::quoteIsOrdinaryText()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("O'Brien"), QString(), {1});
    OpenQuery(f.dm().ADOQuery15(), QStringLiteral("select * from data where b like ?"), {QStringLiteral("%'Bri%")});
    QCOMPARE(f.dm().ADOQuery15().recordCount(), 1);
}

// Each row is one column's values in insertion order; kinds and their order vary so that a value
// may differ in kind from every value before it.
void TestData::datasetKeepsEveryValue_data()
{
    QTest::addColumn<QVariantList>("values");
    const QVariant null;
    QTest::newRow("missing, then whole numbers") << QVariantList{null, null, 7LL, -3LL, null};
    QTest::newRow("amounts") << QVariantList{1.5, null, 0.0, -2.25};
    // Amounts are kept in four bytes while they read back exactly; these do not, and every value stays as it was.
    QTest::newRow("amounts, then ones beyond four decimals or too large")
        << QVariantList{0.0001, -214747.9999, 0.1 + 0.2, null, 1e-5, 214748.0, 99999999999.9999, -0.0, 1e300, 1.5};
    // Here the first amount, one third, cannot be written with four decimals, while the one after
    // it can.
    QTest::newRow("an amount beyond four decimals first") << QVariantList{1.0 / 3.0, 2.5};
    QTest::newRow("whole numbers, then an amount") << QVariantList{1LL, 2.5, null};
    // The smallest 64-bit value follows a small one and must read back unchanged.
    QTest::newRow("the smallest whole number") << QVariantList{5LL, std::numeric_limits<qlonglong>::min()};
    // Texts shaped like dates sit beside nulls, a date without leading zeros and, in the next row,
    // a number; each must come back as the same kind and value the engine holds.
    QTest::newRow("dates, then a text") << QVariantList{"2010-09-01", null, "2010-9-1", "2010-09-01"};
    QTest::newRow("dates, then a number") << QVariantList{"2010-09-01", 3LL};
    // Almost dates: a year below 1000, a day February lacks, and a trailing space; each is
    // compared as the text that was stored.
    QTest::newRow("not quite dates") << QVariantList{"0999-01-01", "2010-02-30", "2010-09-01 "};
    QTest::newRow("texts again and again") << QVariantList{"甲", "乙", "甲", "", null, "乙"};
    QTest::newRow("an empty text first") << QVariantList{"", "甲", ""};
    // Bytes after a text must come back as bytes, not turned into text.
    QTest::newRow("a text, then bytes") << QVariantList{"x", QByteArray("\x01\x02", 2)};
    // Past the point where a column of nearly all different texts stops looking each one up: the repeats,
    // the ASCII letter case and the missing values after it are kept as they are.
    QVariantList free;
    // 70000 distinct texts, then a repeat of an early one, a null, an empty text, the last text
    // again, and the same three letters in upper and lower case.
    for (int i = 0; i < 70000; ++i)
        free << QStringLiteral("摘要%1").arg(i);
    free << "摘要7" << null << ""
         << "摘要69999"
         << "ABC"
         << "abc";
    QTest::newRow("nearly all different texts") << free;
    // Texts of 300001 and 70000 characters placed between short ones.
    QTest::newRow("a text longer than a block of memory")
        << QVariantList{"短", QString(300000, QLatin1Char('x')) + QStringLiteral("尾"), "短", QString(70000, u'中')};
}

void TestData::datasetKeepsEveryValue()
{
    // Typed columns give back exactly what the engine holds, whatever mix of kinds a column has.
    QFETCH(QVariantList, values);
    Fixture f;
    Connection &db = f.dm().ADOConnection1();
    // x has no declared type, so the engine stores each value in its own storage class and the
    // table keeps the row's exact mix.
    db.exec(QStringLiteral("CREATE TABLE t(x, id INTEGER PRIMARY KEY)"));
    db.exec(QStringLiteral("BEGIN"));
    for (const QVariant &value : values)
        db.exec(QStringLiteral("INSERT INTO t(x) VALUES (?)"), {value});
    db.exec(QStringLiteral("COMMIT"));
    SqlDataset data(db, QStringLiteral("t"));
    // The update table and key column make the dataset writable, which the posts at the end need.
    data.setUpdateTable(QStringLiteral("t"), QStringLiteral("id"));
    data.setSql(QStringLiteral("select x, id from t order by id"));
    data.open();
    // One dataset row per inserted value, nulls and repeats included.
    QCOMPARE(data.recordCount(), values.size());
    // The check reads the table again through its own statement and compares row by row:
    // null-ness, type id and value; QCOMPARE holds -0.0 equal to 0.0, so the sign of a double is
    // compared apart.
    const auto check = [&] {
        Statement stored(db, QStringLiteral("select x from t order by id"));
        for (int row = 0; stored.step(); ++row) {
            const QVariant held = data.value(row, 0);
            QCOMPARE(held.isNull(), stored.value(0).isNull());
            QCOMPARE(held.typeId(), stored.value(0).typeId());
            QCOMPARE(held, stored.value(0));
            if (held.typeId() == QMetaType::Double) // the same double, down to the sign of a zero
                QCOMPARE(std::signbit(held.toDouble()), std::signbit(stored.value(0).toDouble()));
        }
    };
    check();
    // A changed row may bring another kind of value.
    data.setRecNo(0);
    // The first row becomes a text and, below, the last a double, either of which may differ in
    // kind from the column's other values; check() then runs over the whole column again.
    data.post({{QStringLiteral("x"), QStringLiteral("其他")}});
    data.last();
    data.post({{QStringLiteral("x"), 4.5}});
    check();
}

QTEST_MAIN(TestData)
#include "test_data.moc"
