// Task statements: the working table, the counter and the saving of tasks.
#include "tasks_store.h"

#include "journal.h"

#include "conflict_retry.h"

#include <QHash>
#include <QSqlQuery>

namespace zire::tasks {

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

// The connection's generation when its working table was last cleared or
// loaded, by connection name.
QHash<QString, quint64> working_generations;

void working_rows_begin(const QSqlDatabase &c) { working_generations.insert(c.connectionName(), connection_generation(c)); }

void check_working_rows(const QSqlDatabase &c)
{
    const auto it = working_generations.constFind(c.connectionName());
    if (it != working_generations.cend() && *it != connection_generation(c))
        throw WorkingRowsLost();
}

// One unit on the shared connection's working table, checked again when it
// runs once more after a reconnect.
template <class F> auto on_working_rows(F work)
{
    QSqlDatabase c = shared_connection();
    return with_reconnect(c, [&] {
        check_working_rows(c);
        return work();
    });
}

const QString time_format = QStringLiteral("hh:mm:ss");

// An empty number field is stored as NULL: an empty text is no number.
QVariant number_or_null(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// One statement advances the counter and hands back the number it held.
// Another PC saving at the same moment holds the counter's row: the engine
// refuses the second update and the whole transaction runs again.
int claim_in(Work &w)
{
    QSqlQuery q = w.run(QStringLiteral(
        "update NUMTTN set NUMTTN = case when NUMTTN >= %1 then 1 else NUMTTN + 1 end returning old.NUMTTN")
                            .arg(last_task_number));
    // Without a row to update the statement still hands back one row, of NULLs.
    if (q.next() && !q.value(0).isNull())
        return q.value(0).toInt();
    // A counter without its row: this task takes 1, the next one 2.
    w.run(QStringLiteral("insert into  NUMTTN  values(2)"));
    return 1;
}

// Text fields are stored as typed: an empty one as '', never as NULL.
QString text(const QString &t) { return t.isNull() ? QStringLiteral("") : t; }

const QString insert_task = QStringLiteral(
    "insert into  TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
    "values(0,0,:Param,:Param1,:Number,:Count,:Kind,:Param2,0,-1)");

void insert_task_row(Work &w, int number, int count, int kind, const QString &fio, const QDateTime &now)
{
    w.run(insert_task, {{key("Param"), now.date()}, {key("Param1"), now.time().toString(time_format)},
                        {key("Number"), number}, {key("Count"), count}, {key("Kind"), kind},
                        {key("Param2"), text(fio)}});
}

// The tank cars of the working table, with the target columns named (the
// table's physical order does not matter) and under the number given.
void copy_working_table(Work &w, int number)
{
    w.run(QStringLiteral(
              "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,"
              "NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,"
              "KODSEND,N_NAKLAD,NUMZ,DATEZ,TIMEZ) "
              "select cast(:Number as numeric(9,0)),KODNP,NUM_TC,TIP_TC,PRIZN,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,"
              "T,P,V,M,NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,"
              "P_20,KODSEND,N_NAKLAD,NUM_Z,DATEZ,TIMEZ from TTN_TIME "),
          {{key("Number"), number}});
}

int working_count_in(Work &w)
{
    QSqlQuery q = w.run(QStringLiteral("select count(*)  as C from TTN_TIME"));
    return q.next() ? q.value(0).toInt() : 0;
}

QVariantMap record_params(const TankCarRecord &r)
{
    return {{key("P"), r.task_number},          {key("P1"), r.product_key},
            {key("P6"), text(r.tank_car)},            {key("P2"), text(r.type_name)},
            {key("P9"), r.type_number},         {key("P10"), text(r.passport)},
            {key("P11"), number_or_null(r.height)},
            {key("P12"), number_or_null(r.temperature)},
            {key("P14"), number_or_null(r.density)},
            {key("P15"), number_or_null(r.mass)},
            {key("P16"), text(r.seal)},               {key("P17"), r.supplier_key},
            {key("P18"), text(r.waybill)}};
}

} // namespace

int following_task_number(int n) { return n >= last_task_number ? 1 : n + 1; }

QString pad_tank_car_number(const QString &number)
{
    return number.isEmpty() ? number : number.rightJustified(8, QLatin1Char('0'));
}

bool tank_car_check_digit_holds(const QString &number)
{
    if (number.size() != 8)
        return false;
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        if (!number[i].isDigit() || number[i].unicode() > '9')
            return false;
        if (i == 7)
            break;
        const int p = (number[i].unicode() - '0') * (i % 2 == 0 ? 2 : 1);
        sum += p / 10 + p % 10;
    }
    return (10 - sum % 10) % 10 == number[7].unicode() - '0';
}

bool product_code_usable(const QString &code)
{
    const QString padded = code.trimmed().rightJustified(4, QLatin1Char('0'));
    for (int i = 0; i < 4; ++i)
        if (padded[i] < QLatin1Char('0') || padded[i] > QLatin1Char('9'))
            return false;
    return true;
}

QSqlDatabase shared_connection() { return db().connection(); }

int peek_task_number()
{
    const Rows rows = db().select(QStringLiteral("select * from NUMTTN "));
    return rows.isEmpty() ? 1 : rows.first().value(QStringLiteral("NUMTTN")).toInt();
}

int claim_task_number(QSqlDatabase connection)
{
    return with_conflict_retry(connection, [](Work &w) { return claim_in(w); });
}

// Working table ---------------------------------------------------------------

WorkingRowsLost::WorkingRowsLost()
    : DbError(QStringLiteral("Соединение с БД прерывалось, набранные цистерны задания утеряны."))
{
}

void clear_working_table()
{
    db().exec(QStringLiteral("delete from TTN_TIME"));
    working_rows_begin(shared_connection());
}

std::optional<QSqlRecord> working_record(int record_number)
{
    const Rows rows = on_working_rows([&] {
        return db().select(QStringLiteral("select * from TTN_TIME where NUM_Z=:N"), {{key("N"), record_number}});
    });
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

bool tank_car_in_working_table(const QString &padded_number)
{
    return on_working_rows([&] {
        return !db().select(QStringLiteral("select * from TTN_TIME where NUM_TC=:N"), {{key("N"), padded_number}})
                    .isEmpty();
    });
}

void insert_working_record(int record_number, const TankCarRecord &r, const QDateTime &now)
{
    QVariantMap p = record_params(r);
    p.insert(key("P5"), record_number);
    p.insert(key("P7"), now.date());
    p.insert(key("P19"), now.date());
    p.insert(key("P8"), now.time().toString(time_format));
    p.insert(key("P20"), now.time().toString(time_format));
    on_working_rows([&] { return db().exec(QStringLiteral(
                  "insert into TTN_TIME(NUM_Z,NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN,DATE1,TIME1, DD,MM,YYYY,HH,NN,HF,HW,"
                  "T,P,V,M,NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,"
                  "P_20,KODSEND,N_NAKLAD, DATEZ,TIMEZ) values(:P5,:P,:P1,:P6,:P2,0,:P7,:P8,0,0,0,0,0,0,0,0,0,0,0,"
                  ":P9,:P10,:P11,:P12,:P14,:P15,:P16,0,0,0,0,0,0,0,0,:P17,:P18,:P19, :P20)"),
              p); });
}

void update_working_record(int record_number, const TankCarRecord &r)
{
    QVariantMap p = record_params(r);
    p.insert(key("P5"), record_number);
    on_working_rows([&] { return db().exec(QStringLiteral("update TTN_TIME set NUMTTN=:P,KODNP=:P1,NUM_TC=:P6,TIP_TC=:P2,NUMTIP_TC=:P9,"
                             "NUM_PK=:P10,H_NAK=:P11,T_NAK=:P12,P_NAK=:P14,M_NAK=:P15,PLOMBA=:P16,KODSEND=:P17,"
                             "N_NAKLAD=:P18 where NUM_Z=:P5"),
              p); });
}

void delete_working_record(int record_number, int record_count)
{
    // One transaction: a failure leaves the records numbered as they were.
    with_conflict_retry(shared_connection(), [&](Work &w) {
        check_working_rows(shared_connection());
        w.run(QStringLiteral("delete from TTN_TIME where NUM_Z=:N"), {{key("N"), record_number}});
        for (int i = record_number + 1; i <= record_count; ++i)
            w.run(QStringLiteral("update TTN_TIME set NUM_Z=NUM_Z-1 where NUM_Z=:N"), {{key("N"), i}});
        return 0;
    });
}

Rows working_records()
{
    return on_working_rows([] { return db().select(QStringLiteral("select * from TTN_TIME order by NUM_Z")); });
}

Rows working_records_to_view()
{
    return on_working_rows([] {
        return db().select(QStringLiteral("select * from TTN_TIME,NP,POSTAV where NP.KODNP=TTN_TIME.KODNP and "
                                          "POSTAV.KODSEND = TTN_TIME.KODSEND order by NUM_Z"));
    });
}

int working_record_count()
{
    return on_working_rows([] { return db().scalar(QStringLiteral("select count(*)  as C from TTN_TIME")).toInt(); });
}

Rows tank_car_types() { return db().select(QStringLiteral("select * from TIPTC  where NAME <>'' order by NAME ")); }

// Tasks -------------------------------------------------------------------------

std::optional<QSqlRecord> editable_task(int task_number)
{
    const Rows rows = db().select(QStringLiteral("select * from TTN where NUMTTN = :N and PRIZN=0"),
                                  {{key("N"), task_number}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

Rows tasks_to_edit() { return db().select(QStringLiteral("select * from TTN where PRIZN=0 order by NUMTTN")); }

int save_new_standard_task(const QString &operator_name, const QDateTime &now, QSqlDatabase connection)
{
    return with_conflict_retry(connection, [&](Work &w) {
        check_working_rows(connection);
        const int number = claim_in(w);
        insert_task_row(w, number, working_count_in(w), 1, operator_name, now);
        copy_working_table(w, number);
        return number;
    });
}

namespace {

// A task and its tank cars as the journal shows them: the task's columns by
// name, then a line per car ("TC.<number>") with what the forming gave it.
QMap<QString, QString> task_values(Work &w, int task_number)
{
    const QVariantMap n{{key("N"), task_number}};
    QMap<QString, QString> values;
    const Rows task = w.rows(QStringLiteral("select KOL_TC,TIP_BD,FIO,PRIZN,DATE1,TIME1,KODSEND from TTN where NUMTTN=:N"), n);
    if (!task.isEmpty())
        values = journal_values(task.first());
    for (const QSqlRecord &car : w.rows(QStringLiteral(
             "select NUM_TC,TIP_TC,KODNP,KODSEND,N_NAKLAD,NUM_PK,PLOMBA,H_NAK,T_NAK,P_NAK,M_NAK,PRIZN_TC from TTN_TC "
             "where NUMTTN=:N order by NUMZ, NUM_TC"), n)) {
        QStringList fields;
        for (int i = 1; i < car.count(); ++i)
            fields << car.fieldName(i) + QLatin1Char('=') + text_of(car, car.fieldName(i));
        values.insert(QStringLiteral("TC.") + text_of(car, QStringLiteral("NUM_TC")), fields.join(QStringLiteral("; ")));
    }
    return values;
}

JournalEvent task_event(const QString &kind, int task_number)
{
    JournalEvent e;
    e.kind = kind;
    e.object = QStringLiteral("TASK");
    e.numttn = task_number;
    return e;
}

} // namespace

bool save_edited_standard_task(int task_number, const QString &operator_name, const QDateTime &now,
                               QSqlDatabase connection)
{
    return with_conflict_retry(connection, [&](Work &w) {
        check_working_rows(connection);
        const QVariantMap n{{key("N"), task_number}};
        JournalEvent e = task_event(QStringLiteral("TASK_EDITED"), task_number);
        e.operator_name = operator_name;
        e.before = task_values(w, task_number);
        // The task goes only while it is still unwritten: another PC may have
        // begun writing it into a console since the editing began. A write
        // committed meanwhile makes this delete conflict and run again, and
        // then it finds no row in state 0.
        if (w.run(QStringLiteral("delete from TTN where NUMTTN = :N and PRIZN=0"), n).numRowsAffected() == 0)
            return false;
        w.run(QStringLiteral("delete from TTN_TC where NUMTTN = :N"), n);
        insert_task_row(w, task_number, working_count_in(w), 1, operator_name, now);
        copy_working_table(w, task_number);
        e.after = task_values(w, task_number);
        record_event(w, e);
        return true;
    });
}

int save_operator_task(const QString &operator_name, const QDateTime &now, QSqlDatabase connection)
{
    return with_conflict_retry(connection, [&](Work &w) {
        const int number = claim_in(w);
        insert_task_row(w, number, 0, 2, operator_name, now);
        return number;
    });
}

int save_simplified_task(int count, const QDateTime &now, QSqlDatabase connection)
{
    return with_conflict_retry(connection, [&](Work &w) {
        const int number = claim_in(w);
        insert_task_row(w, number, count, 1, QStringLiteral(""), now);
        const QString time = now.time().toString(time_format);
        for (int k = 1; k <= count; ++k)
            w.run(QStringLiteral(
                      "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1, DD,MM,YYYY,HH,NN,HF,HW,T,"
                      "P,V,M,NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,"
                      "P_20,KODSEND,N_NAKLAD,NUMZ,DATEZ, TIMEZ) values(:NUMTTN,-1,:NUM_TC,'  ',0,:DATE1,:TIME1,0,0,0,"
                      "0,0,0,0,0,0,0,0,0,'',0,0,0,0,'',0,0,0,0,0,0,0,0,-1,'',:NUMZ,:DATEZ,:TIMEZ)"),
                  {{key("NUMTTN"), number}, {key("NUM_TC"), pad_tank_car_number(QString::number(k))},
                   {key("DATE1"), now.date()}, {key("TIME1"), time}, {key("NUMZ"), k},
                   {key("DATEZ"), now.date()}, {key("TIMEZ"), time}});
        return number;
    });
}

void load_task_for_editing(int task_number)
{
    static const QStringList copied{
        "NUMTTN", "KODNP", "NUM_TC", "TIP_TC", "DATE1", "TIME1", "DD", "MM", "HH", "NN", "HF", "HW", "T", "P",
        "V", "M", "NUMTIP_TC", "NUM_PK", "H_NAK", "T_NAK", "P_NAK", "M_NAK", "PLOMBA", "V1", "M1", "VW",
        "POG_PROC", "POG_M", "KODSEND", "N_NAKLAD"};
    with_conflict_retry(shared_connection(), [&](Work &w) {
        w.run(QStringLiteral("delete from TTN_TIME"));
        // In their order of entry, so the edited task keeps its order. A fetch
        // that stops on an error throws: a task loaded in part would be saved
        // with its other cars deleted.
        const Rows rows = w.rows(QStringLiteral("select * from  TTN_TC where NUMTTN=:N order by NUMZ"),
                                 {{key("N"), task_number}});
        const QString columns = copied.join(QLatin1Char(','));
        QStringList marks;
        for (const QString &c : copied)
            marks << QLatin1Char(':') + c;
        const QString insert = QStringLiteral("insert into TTN_TIME(NUM_Z,PRIZN,%1) values(:NUM_Z,:PRIZN,%2)")
                                   .arg(columns, marks.join(QLatin1Char(',')));
        int n = 0;
        for (const QSqlRecord &r : rows) {
            QVariantMap p{{key("NUM_Z"), ++n}, {key("PRIZN"), r.value(QStringLiteral("PRIZN_TC"))}};
            for (const QString &c : copied)
                p.insert(c, r.value(c));
            w.run(insert, p);
        }
        return 0;
    });
    working_rows_begin(shared_connection());
}

bool mark_task_deleted(int task_number, QSqlDatabase connection)
{
    // One transaction, the task first and only in state 0: its cars follow
    // it, or nothing changes.
    return with_conflict_retry(connection, [&](Work &w) {
        const QVariantMap n{{key("N"), task_number}};
        JournalEvent e = task_event(QStringLiteral("TASK_DELETED"), task_number);
        e.before = task_values(w, task_number);
        if (w.run(QStringLiteral("update TTN set PRIZN=4 where NUMTTN=:N and PRIZN=0"), n).numRowsAffected() == 0)
            return false;
        w.run(QStringLiteral("update TTN_TC set PRIZN_TC=4 where NUMTTN=:N"), n);
        e.after = task_values(w, task_number);
        record_event(w, e);
        return true;
    });
}

QString task_taken_message(int task_number)
{
    return QStringLiteral("Задание № %1 уже записывается в пульт, записано или удалено на другом компьютере.\n"
                          "Изменения не внесены.")
        .arg(task_number);
}

} // namespace zire::tasks
