// Shared helpers of the report tests: completed tasks and their tank cars
// seeded by SQL, save dialogs answered, PDF text, another PC's transaction.
#pragma once
#include "database.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "page_model.h"
#include "row_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <thread>

namespace zire::test {

inline const QDate today = QDate::currentDate();
inline const QDate yesterday = today.addDays(-1);

// Suppliers 1 "Лукойл", 2 "Роснефть"; products 1 "Бензин АИ-92",
// 2 "Дизельное топливо"; custodian, bailor and station.
inline void seed_reference_data(bool parties = true)
{
    add_suppliers();
    add_products(2);
    if (!parties)
        return;
    sql("insert into XRAN(NAMEX,ADDR,TEL,FAX,PR) values('ООО Нефтебаза','г. Самара','22-33-44','22-33-45',1)");
    sql("insert into XRAN(NAMEX,ADDR,TEL,FAX,PR) values('АО Топливо','г. Уфа','11-22','11-23',2)");
    sql("insert into STN(NAMESTN) values('Кинель')");
}

inline void add_task(const TaskRow &t, const QString &table = QStringLiteral("TTN")) { add_task_row(t, table); }

struct Car {
    int task = 1;
    QString number = QStringLiteral("00000001");
    int product = 1;
    int supplier = 1;
    QString waybill = QStringLiteral("N-1");
    QDate read = QDate::currentDate(); // DATE1 and DATEZ
    QString time = QStringLiteral("11:30");
    int state = 2;
    double hf = 2800.5, t = 12.3, p = 830.4, v = 62620.1, m = 52000;
    QVariant h_nak = 2801.0, t_nak = 12.0, p_nak = 831.0, m_nak = 52100;
    QString passport = QStringLiteral("П-7");
    QString seal = QStringLiteral("исправна");
    double pog_proc = 0.21, pog_m = 109.2;
    int position = 1;
};

// Numbers go into the statement as literals, so the database stores exactly them.
inline QString literal(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'f', 3);
}

inline void add_car(const Car &c, const QString &table = QStringLiteral("TTN_TC"))
{
    const QString numbers = QStringList{literal(c.hf),    literal(c.t),     literal(c.p),       literal(c.v),
                                        literal(c.m),     literal(c.h_nak), literal(c.t_nak),   literal(c.p_nak),
                                        literal(c.m_nak), literal(c.v),     literal(c.m),       literal(c.pog_proc),
                                        literal(c.pog_m)}
                                .join(',');
    sql("insert into " + table
            + "(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,HF,T,P,V,M,H_NAK,T_NAK,P_NAK,M_NAK,V1,M1,POG_PROC,"
              "POG_M,NUMTIP_TC,NUM_PK,PLOMBA,VW,PRIZ_HW,PRIZ_P,P_20,KODSEND,N_NAKLAD,NUMZ,DATEZ,TIMEZ) "
              "values(:N,:NP,:TC,'66',:S,:D,'12:00:00',"
            + numbers + ",1,:PK,:PL,0,1,0,0,:KS,:W,:Z,:D,:TZ)",
        {{"N", c.task}, {"NP", c.product}, {"TC", c.number}, {"S", c.state}, {"D", c.read}, {"PK", c.passport},
         {"PL", c.seal}, {"KS", c.supplier}, {"W", c.waybill}, {"Z", c.position}, {"TZ", c.time}});
}

// Scripts the next save dialog ("SaveFileDialog"): `name` typed in, then its
// "Сохранить". Qt's own question about an existing file, when it comes, is
// answered `replace` and its text added to `questions`; the dialog is
// cancelled when the answer leaves it open.
inline void save_as(ui::Capture &capture, const QString &name, QStringList *questions = nullptr, bool replace = true)
{
    capture.script(QStringLiteral("SaveFileDialog"), [=](QDialog &d) {
        auto &dialog = static_cast<QFileDialog &>(d);
        dialog.selectFile(name);
        // The question runs its own loop: answered from there.
        QTimer::singleShot(0, &dialog, [=, &dialog] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->parent() != &dialog)
                return;
            if (questions)
                *questions << box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        d.accept(); // QDialog's accept is public: QFileDialog's own runs
        if (d.result() != QDialog::Accepted)
            d.reject();
    });
}

// The text of a PDF file as `pdftotext -layout` reads it back.
inline QString pdf_text(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pages with their number at the top ("Лист n") and a black block in the middle.
inline reports::Document numbered_pages(int count)
{
    reports::Document doc;
    doc.title = QStringLiteral("Пробный отчет");
    for (int n = 1; n <= count; ++n) {
        reports::Band b(reports::printable_height);
        b.text(QStringLiteral("number"), 0, 0, 100, QStringLiteral("Лист %1").arg(n), {10, false});
        b.fill(100, 80, 77, 30, Qt::black);
        doc.pages.append(reports::Page(b.placed(0, reports::printable_width)));
    }
    return doc;
}

// Another PC on the same database: in one transaction it runs `statements`
// and commits `hold_ms` later; the constructor returns once it holds what they
// touched. `ok` tells whether every statement ran.
class OtherPc {
public:
    OtherPc(const QString &gdb, const QStringList &statements, int hold_ms)
        : thread_([this, gdb, statements, hold_ms] {
              {
                  QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("other-pc"));
                  b.setDatabaseName(gdb);
                  b.setUserName(DbCredentials{}.user);
                  b.setPassword(DbCredentials{}.password);
                  if (b.open() && b.transaction()) {
                      QSqlQuery q(b);
                      bool all = true;
                      for (const QString &statement : statements)
                          all = q.exec(statement) && all;
                      ok = all;
                      holding_ = true;
                      QThread::msleep(ulong(hold_ms));
                      b.commit();
                  }
                  holding_ = true;
                  b.close();
              }
              QSqlDatabase::removeDatabase(QStringLiteral("other-pc"));
          })
    {
        while (!holding_)
            QThread::msleep(5);
    }
    ~OtherPc() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> ok{false};

private:
    std::atomic<bool> holding_{false};
    std::thread thread_;
};

} // namespace zire::test
