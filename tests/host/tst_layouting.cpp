/*
 * Turns brace-style layout descriptions into real Qt layouts and inspects the result item by item.
 * A typical test builds a fresh set of aspects, lists them with plain widgets in a grid, row,
 * column, form or group, attaches that to a bare widget and then reads the resulting QLayout by
 * cell or index. Other tests cover who owns the widgets when a description is never attached, and
 * whether a stored layouter can be called repeatedly. The aspects are declared before the widgets
 * that show them, so the editors are destroyed while their aspects still exist.
 */
#include <utils/aspects.h>
#include <utils/layoutbuilder.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace Layouting;
using namespace Utils;

namespace {

class Aspects final : public AspectContainer
{
public:
    Aspects()
    {
        url.setLabelText("URL:");
        url.setDisplayStyle(StringAspect::LineEditDisplay);
        tokens.setLabelText("Max Tokens:");
        // This text ends up on the check box itself, while topP gets no label, so the pair fills
        // two grid cells rather than four.
        useTopP.setLabelText("Top P:");
        topP.setRange(0, 1);
    }

    StringAspect url{this};
    IntegerAspect tokens{this};
    BoolAspect useTopP{this};
    DoubleAspect topP{this};
};

// Gives nullptr for an empty cell and also for one holding a spacer or nested layout, so a wrong
// placement fails the caller's check instead of crashing.
QWidget *cell(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// Anything that is not a QLabel, including nullptr, yields an empty string, which can never equal
// the non-empty captions compared here.
QString labelText(QWidget *widget)
{
    auto label = qobject_cast<QLabel *>(widget);
    return label ? label->text() : QString();
}

} // namespace

class tst_Layouting : public QObject
{
    Q_OBJECT

private slots:
    // Within a row, items take columns from left to right and a labelled aspect uses two: url
    // fills columns 0 and 1, which pushes the button to column 2. br starts the next row at column
    // 0 again.
    void gridGivesLabelAndFieldTheirOwnCells()
    {
        Aspects aspects;
        auto select = new QPushButton("Select...");
        QWidget page;
        Grid{aspects.url, select, br, aspects.tokens, br, aspects.useTopP, aspects.topP}.attachTo(
            &page);

        auto grid = qobject_cast<QGridLayout *>(page.layout());
        QVERIFY(grid);
        QCOMPARE(labelText(cell(grid, 0, 0)), QString("URL:"));
        QVERIFY(qobject_cast<QLineEdit *>(cell(grid, 0, 1)));
        QCOMPARE(cell(grid, 0, 2), select);
        QCOMPARE(labelText(cell(grid, 1, 0)), QString("Max Tokens:"));
        QVERIFY(qobject_cast<QSpinBox *>(cell(grid, 1, 1)));
        // A check box carries its own label: one cell, and its unlabelled value beside it.
        auto box = qobject_cast<QCheckBox *>(cell(grid, 2, 0));
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Top P:"));
        QVERIFY(qobject_cast<QDoubleSpinBox *>(cell(grid, 2, 1)));
        // Two br separators divide three rows; nothing may add an empty one at the end.
        QCOMPARE(grid->rowCount(), 3);
        // The label check on this cell above already proved that it holds a QLabel, so the cast
        // result can be used directly.
        QCOMPARE(qobject_cast<QLabel *>(cell(grid, 0, 0))->buddy(), cell(grid, 0, 1));
    }

    void groupHasTitleAndHoldsItsLayout()
    {
        Aspects aspects;
        QWidget page;
        // The title is a property of its group, not an item in it. A group whose only other
        // content is a Grid takes that grid as its own layout, with no column wrapped around it.
        Column{Group{title("Code Completion"), Grid{aspects.url, br, aspects.tokens}},
               Group{title("Plain"), aspects.useTopP, aspects.topP}}
            .attachTo(&page);

        const QList<QGroupBox *> groups = page.findChildren<QGroupBox *>();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0)->title(), QString("Code Completion"));
        QVERIFY(qobject_cast<QGridLayout *>(groups.at(0)->layout()));
        QVERIFY(groups.at(0)->findChild<QLineEdit *>());
        QCOMPARE(groups.at(1)->title(), QString("Plain"));
        // Loose items in a group form a column.
        QVERIFY(qobject_cast<QVBoxLayout *>(groups.at(1)->layout()));
        QVERIFY(groups.at(1)->findChild<QCheckBox *>());
    }

    // The column ends up with five items: 0 the nested row, 1 the fixed space, 2 the url line, 3
    // the caption label made from a bare string, 4 the closing stretch.
    void columnKeepsOrderSpacesAndStretches()
    {
        Aspects aspects;
        auto reset = new QPushButton("Reset Page to Defaults");
        QWidget page;
        Column{Row{aspects.useTopP, Stretch(1), reset}, Space(8), aspects.url, "caption", st}
            .attachTo(&page);

        auto column = qobject_cast<QVBoxLayout *>(page.layout());
        QVERIFY(column);
        QCOMPARE(column->count(), 5);

        auto row = qobject_cast<QHBoxLayout *>(column->itemAt(0)->layout());
        QVERIFY(row);
        QCOMPARE(row->count(), 3);
        QVERIFY(qobject_cast<QCheckBox *>(row->itemAt(0)->widget()));
        QVERIFY(row->itemAt(1)->spacerItem());
        QCOMPARE(row->stretch(1), 1);
        QCOMPARE(row->itemAt(2)->widget(), reset);

        QSpacerItem *space = column->itemAt(1)->spacerItem();
        QVERIFY(space);
        // In a column the size given to Space runs vertically, so it has to show up as height.
        QCOMPARE(space->sizeHint().height(), 8);

        // An aspect with a label keeps label and field on one line in a column.
        auto line = qobject_cast<QHBoxLayout *>(column->itemAt(2)->layout());
        QVERIFY(line);
        QCOMPARE(labelText(line->itemAt(0)->widget()), QString("URL:"));
        QVERIFY(qobject_cast<QLineEdit *>(line->itemAt(1)->widget()));

        QCOMPARE(labelText(column->itemAt(3)->widget()), QString("caption"));
        QVERIFY(column->itemAt(4)->spacerItem());
        // st behaves like Stretch(1): a spacer item with stretch factor 1.
        QCOMPARE(column->stretch(4), 1);
    }

    void rowPlacesLabelsBesideFields()
    {
        Aspects aspects;
        QWidget page;
        Row{aspects.tokens, aspects.url, st}.attachTo(&page);
        auto row = qobject_cast<QHBoxLayout *>(page.layout());
        // Labels and fields are direct items of the row: two for tokens, two for url and one for
        // st make five. A column would instead wrap each pair in a line of its own.
        QCOMPARE(row->count(), 5);
        QCOMPARE(labelText(row->itemAt(0)->widget()), QString("Max Tokens:"));
        QVERIFY(qobject_cast<QSpinBox *>(row->itemAt(1)->widget()));
        QCOMPARE(labelText(row->itemAt(2)->widget()), QString("URL:"));
    }

    void formGivesOneRowPerAspect()
    {
        Aspects aspects;
        QWidget page;
        // No br is needed here, since a form starts a new row for each aspect; tokens therefore
        // lands in row 1.
        Form{aspects.url, aspects.tokens}.attachTo(&page);
        auto form = qobject_cast<QFormLayout *>(page.layout());
        QVERIFY(form);
        QCOMPARE(form->rowCount(), 2);
        QCOMPARE(labelText(form->itemAt(1, QFormLayout::LabelRole)->widget()),
                 QString("Max Tokens:"));
    }

    void noMarginAndEmerge()
    {
        Aspects aspects;
        // emerge() hands back a new widget without a parent, so the caller has to own it; the
        // unique_ptr does so here.
        std::unique_ptr<QWidget> widget(Column{noMargin, aspects.url}.emerge());
        QVERIFY(widget->layout());
        QCOMPARE(widget->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QVERIFY(widget->findChild<QLineEdit *>());
    }

    // Until it is attached, a description owns the widgets passed to it, including those in nested
    // descriptions. The QPointers turn null when their widgets are deleted, which makes that
    // visible.
    void aLayoutNeverAttachedTakesItsWidgetsAlong()
    {
        QPointer<QWidget> orphan = new QLabel("x");
        QPointer<QWidget> nested = new QLabel("y");
        {
            Column column{orphan.data(), Row{nested.data()}};
            Q_UNUSED(column)
        }
        QVERIFY(orphan.isNull());
        QVERIFY(nested.isNull());

        QWidget page;
        QPointer<QWidget> kept = new QLabel("z");
        // The temporary Column dies at the end of this statement, yet the label survives because
        // attaching made the page its parent.
        Column{kept.data()}.attachTo(&page);
        QVERIFY(!kept.isNull());
        QCOMPARE(kept->parentWidget(), &page);
    }

    void layouterReturnsAFreshLayoutEachTime()
    {
        Aspects aspects;
        // The layouter stores a recipe rather than a layout. Each call must build a new Column
        // with new editors, since one widget cannot sit in two pages; the reference capture
        // requires aspects to outlive the calls.
        aspects.setLayouter([&aspects] { return Column{aspects.url, st}; });
        QWidget first;
        QWidget second;
        aspects.layouter()().attachTo(&first);
        aspects.layouter()().attachTo(&second);
        auto edit1 = first.findChild<QLineEdit *>();
        auto edit2 = second.findChild<QLineEdit *>();
        QVERIFY(edit1 && edit2 && edit1 != edit2);
    }
};

QTEST_MAIN(tst_Layouting)

#include "tst_layouting.moc"
