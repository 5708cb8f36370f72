// The acceptance act: REPAKTP filled and computed, the windows, the layout and its PDF.
#include "act_layout.h"
#include "act_store.h"
#include "act_windows.h"
#include "page_painter.h"
#include "page_preview.h"
#include "reports_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

// Task 7 with two tank cars of waybill "N-1" from Лукойл: the example car
// (M 52000, M_NAK 52100, 12.4 degrees by the waybill, stored in tenths) and
// one without waybill mass, with a broken seal and -3.5 degrees.
void seed_example(const QString &tasks = "TTN", const QString &cars = "TTN_TC")
{
    // Task 7 is written to the `tasks` table, TTN unless a caller passes another, so the archive
    // test can seed the same example into TTN_Y and TTN_TCY.
    add_task({.number = 7, .cars = 2}, tasks);
    // The waybill temperature is given in tenths: 124 is dumped from REPAKTP as T_NAK 124 and
    // printed on the act as 12.4.
    add_car({.task = 7, .number = "00000012", .t_nak = 124}, cars);
    // M_NAK 0 marks the car as having no waybill mass, so its OT_F, OT_SI and OT_EU stay NULL.
    // Position 2 puts it after the example car. Its long seal text is what the layout test uses to
    // check the narrow seal cell.
    add_car({.task = 7, .number = "00000011", .m = 41000.25, .t_nak = -35, .m_nak = 0, .seal = "неисправна",
             .position = 2},
            cars);
}

// Source defaults to the current tables, and the archive test passes Source::Archive. Task 7,
// waybill "N-1" and the second value 1 match seed_example, and the last optional member is left
// unset.
ActConsignment example(Source source = Source::Current)
{
    return {source, 7, "N-1", 1, "Лукойл", std::nullopt};
}

} // namespace

TEST(ActStore, TheActComputesTheDeviationAndBothAllowancesForCarsWithWaybillMass)
{
    // Every test opens its own DbHome, so the tables start from a fresh database.
    DbHome home;
    seed_reference_data();
    seed_example();
    // prepare_act fills REPAKTP and returns both the rows and the header. The dump below reads
    // that table directly, independent of the returned Act.
    const Act act = prepare_act(example());
    // Cars in the order of the tank-car query; the car without waybill mass keeps NULL deviations.
    EXPECT_EQ(dump("select NUM_TC,TIP_TC,HF,T,P,V,M,M_NAK,T_NAK,P_NAK,H_NAK,M_WT,NUM_PK,PLOMBA,OT_F,OT_SI,OT_EU "
                   "from REPAKTP order by NUM_TC desc"),
              (QStringList{"00000012|66|2800.5|12.3|830.4|62620.1|52000|52100|124|831|2801|<null>|П-7|исправна|-100|"
                           "260.5|7.29",
                           "00000011|66|2800.5|12.3|830.4|62620.1|41000.25|0|-35|831|2801|<null>|П-7|неисправна|<null>|"
                           "<null>|<null>"}));
    // The returned rows follow the tank-car query, so the example car comes first. Its OT_F is M -
    // M_NAK = 52000 - 52100 = -100, and OT_SI 260.5 is 0.5% of 52100.
    ASSERT_EQ(act.rows.size(), 2);
    EXPECT_EQ(text_of(act.rows[0], "NUM_TC"), "00000012");
    EXPECT_EQ(text_of(act.rows[0], "OT_EU"), "7.29");
    // Custodian and bailor are each four reference fields joined by commas. With no reference data
    // they become ",,," (see the next test).
    EXPECT_EQ(act.header.custodian, "ООО Нефтебаза,г. Самара,22-33-44,22-33-45");
    EXPECT_EQ(act.header.bailor, "АО Топливо,г. Уфа,11-22,11-23");
    EXPECT_EQ(act.header.station, "Кинель");
    EXPECT_EQ(act.header.product, "Бензин АИ-92");
    EXPECT_EQ(act.header.waybill, "N-1");
    EXPECT_EQ(act.header.supplier, "Лукойл");

    // A second act empties the table first.
    prepare_act(example());
    // The count stays 2 rather than reaching 4, so each prepare_act clears REPAKTP before it
    // inserts.
    EXPECT_EQ(Database::current().scalar("select count(*) from REPAKTP").toInt(), 2);
}

TEST(ActStore, WithoutCustodianBailorAndStationTheHeaderLinesAreBareCommas)
{
    DbHome home;
    // Passing false leaves out the reference records that supply custodian, bailor and station.
    seed_reference_data(false);
    seed_example();
    const Act act = prepare_act(example());
    EXPECT_EQ(act.header.custodian, ",,,");
    EXPECT_EQ(act.header.bailor, ",,,");
    // The station is a single field, so when it is missing it comes out empty with no separators.
    EXPECT_EQ(act.header.station, "");
}

TEST(ActStore, WaybillNumbersReachTheStatementsBoundSoAnApostropheWorks)
{
    DbHome home;
    seed_reference_data();
    add_task({.number = 7, .cars = 1});
    // The apostrophe would end an SQL string literal if the waybill were pasted into the statement
    // text. All four calls below must find the car anyway.
    add_car({.task = 7, .waybill = "Д'Арк-5"});
    // consignments takes the source, the task and the reading period. Here the period is today
    // only, and that covers the car's default reading date.
    const Rows list = consignments(Source::Current, 7, today, today);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(text_of(list[0], "N_NAKLAD"), "Д'Арк-5");
    EXPECT_EQ(waybill_cars(Source::Current, "Д'Арк-5", 1).size(), 1);
    EXPECT_EQ(consignment_product_count(Source::Current, 7, "Д'Арк-5", 1), 1);
    // The whole act is built for the quoted waybill and holds its one car.
    EXPECT_EQ(prepare_act({Source::Current, 7, "Д'Арк-5", 1, "Лукойл", std::nullopt}).rows.size(), 1);
}

TEST(ActStore, ListsReadTheCurrentOrTheArchiveTablesAndThePeriodOfTheReading)
{
    DbHome home;
    seed_reference_data();
    // Task 7 and its cars go only to the archive tables, so each source lists a different task.
    seed_example("TTN_Y", "TTN_TCY");
    add_task({.number = 8, .cars = 1});
    // Task 8 itself is listed for the period, but its only car was read three days ago. That is
    // outside today-1..today, so it yields no consignment (checked below).
    add_car({.task = 8, .read = today.addDays(-3)}); // read before the period
    // State 2 is not completed, so task 9 appears in neither list.
    add_task({.number = 9, .state = 2, .cars = 1});  // not completed

    struct Case {
        Source source;
        QStringList tasks;
    };
    // The same period is read from both sources, and each must list exactly its own completed
    // task.
    for (const Case &c : {Case{Source::Current, {"8"}}, Case{Source::Archive, {"7"}}}) {
        QStringList numbers;
        for (const QSqlRecord &r : completed_tasks(c.source, today.addDays(-1), today))
            numbers << text_of(r, "NUMTTN");
        EXPECT_EQ(numbers, c.tasks);
    }
    EXPECT_TRUE(consignments(Source::Current, 8, today.addDays(-1), today).isEmpty());
    const Rows archived = consignments(Source::Archive, 7, today.addDays(-1), today);
    ASSERT_EQ(archived.size(), 1);
    // The archived consignment is one row per supplier and waybill, with KOL_TC counting both cars
    // of task 7.
    EXPECT_EQ(text_of(archived[0], "NAMESEND") + "|" + text_of(archived[0], "KOL_TC"), "Лукойл|2");
    const Act act = prepare_act(example(Source::Archive));
    EXPECT_EQ(act.rows.size(), 2);
}

TEST(ActWindow, TwoProductsAskForTheProductAndTheActCoversTheOnePicked)
{
    DbHome home;
    seed_reference_data();
    // Car 1 carries product 1, and cars 2 and 3 carry product 2. One waybill with two products is
    // what makes the window ask for the product.
    add_task({.number = 7, .cars = 3});
    add_car({.task = 7, .number = "00000001", .product = 1});
    add_car({.task = 7, .number = "00000002", .product = 2, .m = 30000, .m_nak = 30050});
    add_car({.task = 7, .number = "00000003", .product = 2, .m = 30100, .m_nak = 30000});

    ui::Capture capture;
    ActWindow *w = act_window();
    // Scripts are keyed by window object name. The inner windows' scripts are registered inside
    // the outer one, before the button opens those windows.
    capture.script("TF_repaktpriem", [&](QDialog &) {
        EXPECT_EQ(shown(w->taskList), QStringList{"7|Собст."});
        // The consignment row counts all three cars of the waybill, whatever their product.
        EXPECT_EQ(shown(w->consignmentList), QStringList{"Лукойл|N-1|3"});
        capture.script("TF_topl", [&](QDialog &d) {
            auto *choice = product_choice_window();
            EXPECT_EQ(choice->productCombo->count(), 2);
            // Both products are offered and the first is preselected. The test switches to diesel
            // by its caption.
            EXPECT_EQ(choice->productCombo->currentIndex(), 0);
            choice->productCombo->setCurrentIndex(choice->productCombo->findText("Дизельное топливо"));
            // Continue closes the choice window, and only then does the preview open.
            choice->continueButton->click();
            EXPECT_FALSE(d.isVisible());
        });
        capture.script("TF_aktpriem", [&](QDialog &preview) {
            // The act in the preview, with "Сохранить в PDF" beside printing.
            const Document &act = static_cast<PreviewWindow &>(preview).document();
            ASSERT_EQ(act.pages.size(), 1);
            // QRLabel20 is the product line of the title, so the act covers the product that was
            // picked.
            EXPECT_EQ(act.pages[0].find("QRLabel20")->text(), "Дизельное топливо");
            EXPECT_EQ(preview.findChild<QAction *>("SavePdf")->text(), "Сохранить в PDF");
            EXPECT_NE(preview.findChild<QAction *>("Print"), nullptr);
            // The preview's parent is the act window itself, not whichever window happens to be
            // active.
            EXPECT_EQ(preview.parentWidget(), w); // over the act window, whatever is active
        });
        w->printButton->click();
        // The chosen product's key stays on the window after printing.
        EXPECT_EQ(w->chosenProductKey, "2");
    });
    w->showModal();
    // Windows opened in exactly this order, and nothing else was shown.
    EXPECT_EQ(capture.shown, (QStringList{"TF_repaktpriem", "TF_topl", "TF_aktpriem"}));
    // Only the product-2 cars reach REPAKTP: OT_F is 30000 - 30050 = -50 and 30100 - 30000 = 100.
    // Car 00000001 is left out.
    EXPECT_EQ(dump("select NUM_TC,OT_F from REPAKTP order by NUM_TC"), (QStringList{"00000002|-50", "00000003|100"}));
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("|").toStdString();
}

TEST(ActWindow, DetailsShowEveryCarOfTheWaybillAndNothingWithoutAConsignment)
{
    DbHome home;
    seed_reference_data();
    seed_example();
    add_task({.number = 8, .cars = 1});
    // This car shares waybill N-1 but belongs to task 8 and was read ten days ago. The details
    // window still lists it.
    add_car({.task = 8, .number = "00000099", .read = today.addDays(-10)}); // same waybill, another task

    ui::Capture capture;
    ActWindow *w = act_window();
    capture.script("TF_repaktpriem", [&](QDialog &) {
        capture.script("TF_viewakt", [&](QDialog &) {
            WaybillCarsWindow *v = waybill_cars_window();
            EXPECT_EQ(v->waybillLabel->text(), "N-1");
            EXPECT_EQ(v->supplierLabel->text(), "Лукойл");
            EXPECT_EQ(v->supplierKey, "1");
            // There are three cars: the two of task 7 and the one of task 8. The details are not
            // limited to the task or the period.
            EXPECT_EQ(shown(v->carList).size(), 3);
            EXPECT_EQ(shown(v->carList).first(),
                      "00000012|66|Бензин АИ-92|2801|2800.5|831|830.4|12.4|12.3|62620.1|52100|52000|0");
        });
        w->detailsButton->click();
        // A period without readings: tasks listed, no consignment, nothing to show or print.
        w->fromDate->setDate(today.addDays(-20));
        w->toDate->setDate(today.addDays(-15));
        // Task 10 is added while the window is open. Toggling archive and then current reloads the
        // task list so it shows up.
        add_task({.number = 10, .date = today.addDays(-16), .cars = 1});
        w->archiveData->click();
        w->currentData->click();
        // Task 10 is dated inside the period, but its car's reading is not, so there is no
        // consignment.
        EXPECT_EQ(shown(w->taskList), QStringList{"10|Собст."});
        EXPECT_TRUE(w->consignmentList->isEmpty());
        // With no consignment, Details and Print open nothing. The shown list and the message list
        // below prove that no window or warning appears.
        w->detailsButton->click();
        w->printButton->click();
    });
    w->showModal();
    EXPECT_EQ(capture.shown, (QStringList{"TF_repaktpriem", "TF_viewakt"}));
    EXPECT_TRUE(capture.messages.isEmpty());
}

TEST(ActLayout, TheSmallActItemByItem)
{
    DbHome home;
    seed_reference_data();
    seed_example();
    // The act is built from the same example, so the texts match the REPAKTP rows checked above.
    const Document doc = act_document(prepare_act(example()));
    ASSERT_EQ(doc.pages.size(), 1);
    const Page &p = doc.pages[0];
    struct Expect {
        QString name, text;
        double left, top;
    };
    // Title band at the top, column header 57.9 mm down, detail rows of 4 mm after 27.5 mm of headers.
    for (const Expect &e : {Expect{"QRLabel18", "ООО Нефтебаза,г. Самара,22-33-44,22-33-45", 12.7, 3.2},
                            Expect{"QRLabel19", "АО Топливо,г. Уфа,11-22,11-23", 52.9, 16.4},
                            Expect{"QRLabel20", "Бензин АИ-92", 78.3, 33.3},
                            Expect{"QRLabel57", "Кинель", 33.9, 43.9},
                            Expect{"QRLabel22", "Лукойл", 114.3, 43.9},
                            Expect{"QRLabel15", "N-1", 211.7, 43.9},
                            Expect{"NUM_TC", "00000012", 11.1, 57.9 + 27.5},
                            Expect{"T_NAK", "12.4", 114.8, 57.9 + 27.5},
                            Expect{"OT_F", "-100", 227.0, 57.9 + 27.5},
                            Expect{"OT_SI", "260.5", 246.1, 57.9 + 27.5},
                            Expect{"OT_EU", "7.29", 263.0, 57.9 + 27.5},
                            Expect{"M_WT", "", 201.6, 57.9 + 27.5},
                            Expect{"sum(M_NAK)", "52100", 167.7, 57.9 + 27.5 + 8 + 0.8},
                            Expect{"sum(M)", "93000.25", 184.7, 57.9 + 27.5 + 8 + 0.8},
                            Expect{"sum(OT_F)", "-100", 227.0, 57.9 + 27.5 + 8 + 0.8},
                            Expect{"sum(OT_SI)", "260.5", 246.1, 57.9 + 27.5 + 8 + 0.8},
                            Expect{"sum(OT_EU)", "7.29", 263.0, 57.9 + 27.5 + 8 + 0.8},
                            Expect{"Излишки ГСМ ", "Излишки ГСМ ", 4.2, 57.9 + 27.5 + 8 + 8.5},
                            Expect{"(подпись)", "(подпись)", 169.3, 57.9 + 27.5 + 8 + 34.4}}) {
        // Every expected item must exist and carry its text, with both edges exact to 1e-9 mm.
        const std::optional<Item> i = p.find(e.name);
        ASSERT_TRUE(i) << e.name.toStdString();
        EXPECT_EQ(i->text(), e.text) << e.name.toStdString();
        EXPECT_NEAR(i->rect.left(), e.left, 1e-9) << e.name.toStdString();
        EXPECT_NEAR(i->rect.top(), e.top, 1e-9) << e.name.toStdString();
    }
    // "г.комиссией в составе:" ends its line: the committee is written on the lines below.
    const std::optional<Item> committee = p.find("г.комиссией в составе:");
    ASSERT_TRUE(committee);
    EXPECT_NEAR(committee->rect.left(), 88.9, 1e-9);
    for (const Item &i : p.items()) {
        if (i.kind == Item::Kind::Line && i.rect.top() > committee->rect.top() - 1 &&
            i.rect.top() < committee->rect.bottom() + 1) {
            EXPECT_LT(i.rect.right(), 88.9) << i.rect.left() << "," << i.rect.top();
        }
    }
    // The second car's deviation prints as an empty cell, not as 0.
    EXPECT_EQ(p.all("OT_F").last().text(), ""); // no waybill mass, no deviation
    // "неисправна" whole, in the seal cell between its rules (215.2 and 225.8),
    // around the column's centre.
    const Item seal = p.all("PLOMBA").last();
    EXPECT_EQ(seal.lines, QStringList{"неисправна"});
    EXPECT_GE(seal.points, 5.0);
    EXPECT_LE(text_width("неисправна", seal.points), seal.rect.width());
    EXPECT_NEAR(seal.rect.center().x(), 216.4 + 8.2 / 2, 1e-9);
    EXPECT_GT(seal.rect.left(), 215.2);
    EXPECT_LT(seal.rect.right(), 225.8);
    EXPECT_EQ(p.all("PLOMBA").first().lines, QStringList{"исправна"});
    // The shorter "исправна" needs less shrinking, so it keeps a larger size than the broken-seal
    // text.
    EXPECT_GT(p.all("PLOMBA").first().points, seal.points);
    EXPECT_TRUE(p.find("QRLabel18")->bold);
    // The title lines are bold 9 pt, and the detail cells are 7 pt.
    EXPECT_EQ(p.find("QRLabel18")->points, 9);
    EXPECT_EQ(p.find("OT_F")->points, 7);
    QStringList headers;
    for (const Item &i : p.all("header"))
        headers << i.lines.join(' ');
    // There are 23 column-header items. Captions that wrap are joined with a space before they are
    // matched.
    EXPECT_EQ(headers.size(), 23);
    EXPECT_TRUE(headers.contains("Погреш. на ср-ва измер.(0,5%)"));
    EXPECT_TRUE(headers.contains("Высота взлива"));
}

TEST(ActLayout, ThePdfReadsBackWithCaptionsValuesAndTotals)
{
    DbHome home;
    seed_reference_data();
    seed_example();
    QTemporaryDir dir;
    const QString path = dir.filePath("act.pdf");
    // save_pdf returns true once the file is written, and pdftotext reads it back below.
    ASSERT_TRUE(save_pdf(act_document(prepare_act(example())), path));
    const QString text = pdf_text(path);
    // pdftotext reads the spaced title "А К Т" as one word.
    for (const char *s : {"ООО Нефтебаза,г. Самара,22-33-44,22-33-45", "АКТ",
                             "приемки гoрюче-смазочных материалов", "Бензин АИ-92", "по накладной №", "N-1",
                             "Кинель", "Лукойл", "Отклонение ГСМ", "Излишки ГСМ", "принял начальник"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // The example car's row: waybill mass, mass, deviation and allowances in that order.
    QString row;
    // The last line that holds the car number is taken. simplified() collapses the column gaps to
    // single spaces.
    for (const QString &line : text.split('\n'))
        if (line.contains("00000012"))
            row = line.simplified();
    EXPECT_TRUE(row.contains("00000012 66 2801 2800.5 831 830.4 12.4 12.3 62620.1 52100 52000")) << row.toStdString();
    // The deviation and both allowances close the example car's row, in that order.
    EXPECT_TRUE(row.endsWith("-100 260.5 7.29")) << row.toStdString();
    QString broken_seal;
    for (const QString &line : text.split('\n'))
        if (line.contains("00000011"))
            broken_seal = line.simplified();
    // The broken-seal car's row ends with its mass and seal, because its NULL deviations print
    // nothing.
    EXPECT_TRUE(broken_seal.endsWith("41000.25 неисправна")) << broken_seal.toStdString();
    QString totals;
    for (const QString &line : text.split('\n'))
        if (line.contains("93000.25"))
            totals = line.simplified();
    // The totals line holds exactly the five sums: waybill mass, mass, deviation and both
    // allowances.
    EXPECT_EQ(totals, "52100 93000.25 -100 260.5 7.29");
}

TEST(ActLayout, LongTitleTextsStayOnTheirRulesAndOverprintNothing)
{
    // Where each line of a text item really lands on the page.
    const auto ink = [](const Item &i) {
        QVector<QRectF> out;
        const double lh = line_height(i.points);
        double top = i.rect.top();
        if (i.align & Qt::AlignVCenter)
            top += (i.rect.height() - lh * i.lines.size()) / 2;
        for (int n = 0; n < i.lines.size(); ++n) {
            const double w = text_width(i.lines[n], i.points, i.bold);
            double x = i.rect.left();
            if (i.align & Qt::AlignHCenter)
                x += (i.rect.width() - w) / 2;
            else if (i.align & Qt::AlignRight)
                x += i.rect.width() - w;
            // Empty lines leave no ink and are skipped.
            if (w > 0)
                out << QRectF(x, top + n * lh, w, lh).adjusted(0.05, 0.05, -0.05, -0.05);
        }
        return out;
    };
    // The custodian is far longer than one title line, so it has to wrap.
    const QString custodian = QString::fromUtf8(
        "ООО \"Нефтебаза Кинельская\" Самарской области,446430, Самарская обл., г. Кинель, ул. Маяковского, д. 94,"
        "8(84663)2-11-47,8(84663)2-11-48 (приемная), 8(84663)2-11-49");
    const QString every = QString(100, QChar(u'Ж'));
    // The bailor is tried twice: once short, and once as four 100-letter words with no blanks,
    // which can only fit by breaking inside the words.
    for (const QString &bailor : {QString::fromUtf8("АО Топливо,г. Уфа,11-22,11-23"),
                                  QStringList{every, every, every, every}.join(',')}) {
        Act act;
        // The header members are, in order: custodian, bailor, station, product, waybill and
        // supplier. Station, waybill and supplier are filled to their full widths of 50, 20 and 30
        // characters.
        act.header = {custodian, bailor, QString(50, QChar(u'С')),
                      QString::fromUtf8("Топливо дизельное летнее ЕВРО класс К5 сорт C 1234"),
                      QStringLiteral("12345678901234567890"), QString(30, QChar(u'Ш'))};
        ASSERT_EQ(act.header.product.size(), 50);
        const Document doc = act_document(act);
        const Page &p = doc.pages[0];
        const QHash<QString, QString> fields{{"QRLabel18", custodian},           {"QRLabel19", bailor},
                                             {"QRLabel20", act.header.product},  {"QRLabel57", act.header.station},
                                             {"QRLabel22", act.header.supplier}, {"QRLabel15", act.header.waybill}};
        for (auto f = fields.begin(); f != fields.end(); ++f) {
            const std::optional<Item> i = p.find(f.key());
            ASSERT_TRUE(i) << f.key().toStdString();
            // Wrapping only puts line breaks where blanks were, and a too long word is broken.
            EXPECT_EQ(i->lines.join(QString()).remove(' '), QString(f.value()).remove(' ')) << f.key().toStdString();
        }
        EXPECT_GT(p.find("QRLabel18")->lines.size(), 1); // the custodian takes a second line
        // Even when wrapped, the custodian keeps to the right edge of its field at 235 mm.
        EXPECT_LE(p.find("QRLabel18")->rect.right(), 235.0 + 1e-9);
        QVector<std::pair<QString, QRectF>> inks;
        for (const Item &i : p.items())
            if (i.kind == Item::Kind::Text)
                for (const QRectF &r : ink(i)) {
                    // Each line's ink must lie inside its own item's box, within 0.01 mm.
                    EXPECT_TRUE(i.rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(r)) << i.name.toStdString();
                    inks.append({i.name, r});
                }
        // No two inked lines on the page may overlap, whichever items they belong to.
        for (int a = 0; a < inks.size(); ++a)
            for (int b = a + 1; b < inks.size(); ++b)
                EXPECT_FALSE(inks[a].second.intersects(inks[b].second))
                    << inks[a].first.toStdString() << " over " << inks[b].first.toStdString();
        // The rules under the title's fields keep clear of the texts below them.
        const double header_top = p.find("header")->rect.top();
        EXPECT_GE(header_top, 57.9);
        for (const Item &i : p.items())
            if (i.kind == Item::Kind::Text && i.rect.top() < header_top) {
                EXPECT_LE(i.rect.bottom(), header_top + 1e-9) << i.name.toStdString();
            }
    }
}
