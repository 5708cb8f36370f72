// Storing one record read from the console, in one transaction.
#include "store_record.h"

#include "mass.h"
#include "oplog.h"
#include "state.h"
#include "text1251.h"
#include "tick_profile.h"
#include "volume.h"

#include <QRegularExpression>
#include <QTime>

#include <optional>

namespace zire::measure {

namespace {

const QString beyond_table = QStringLiteral("-1");

// A text field of the record: the console pads it with 0x00 or blanks.
QString console_text(const char *field, int width)
{
    return from_cp1251(QByteArray(field, int(qstrnlen(field, uint(width)))));
}

QString now_text() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

// The measurement's date and time as the console's clock gave them.
struct ConsoleClock {
    bool valid = false;
    QDate date;
    QString time; // "hh:nn"
};

ConsoleClock console_clock(const MeasuredRecord &r)
{
    // The console's bytes are signed: 0xFF is no hour at all.
    const int dd = qint8(r.DD), mm = qint8(r.MM), yy = qint8(r.YY), hh = qint8(r.HH), nn = qint8(r.NN);
    ConsoleClock c;
    if (dd < 1 || dd > 31 || mm < 1 || mm > 12 || yy < 1 || yy > 99 || nn < 0 || nn > 59 || hh < 0 || hh > 23)
        return c;
    // 31.02 passes the ranges but is no date: it counts as a clock gone wrong.
    c.date = QDate::fromString(QString::asprintf("%02d.%02d.20%02d", dd, mm, yy), QStringLiteral("dd.MM.yyyy"));
    c.valid = c.date.isValid();
    c.time = QString::asprintf("%02d:%02d", hh, nn);
    return c;
}

// What one call works with, taken from the record once.
struct Record {
    Record(const RecordToStore &what, const MeasuredRecord &r)
        : what(what), r(r), num_tc(record_car_number(r)), tip_tc(record_car_type(r)),
          with_density_meter(state.link.dipstick.version == 0),
          density_error(with_density_meter && (r.P < 6900 || r.P > 8900)), clock(console_clock(r)),
          hf(tenths_text(r.HF)), hw(tenths_text(r.HW * 10)), t(tenths_text(r.T)), p(tenths_text(r.P)),
          p_value(with_density_meter ? QVariant(p) : QVariant(0))
    {
    }

    const RecordToStore &what;
    const MeasuredRecord &r;
    const QString num_tc, tip_tc;
    const bool with_density_meter;
    const bool density_error;
    const ConsoleClock clock;
    const QString hf, hw, t, p;      // texts of the measured values
    const QVariant p_value;          // the density text, or 0 without a density meter

    bool density_valid() const { return with_density_meter && !density_error; }
    QVariantMap car_key() const
    {
        return {{QStringLiteral("NUMTTN"), what.task_number}, {QStringLiteral("NUM_TC"), num_tc}};
    }
};

int numtip_of(const QSqlRecord &row)
{
    return row.isNull(QStringLiteral("NUMTIP_TC")) ? 0 : row.value(QStringLiteral("NUMTIP_TC")).toInt();
}

// Volume, error and the values the result update and the insert share.
QVariantMap result_parameters(Statements &run, const Record &rec, int numtip)
{
    const CarVolumes v = volumes_at_reading(run, rec.r.HF, numtip, rec.t);
    QVariant error = 0;
    if (v.volume != beyond_table && v.volume_1mm_lower != beyond_table && rec.density_valid())
        error = measurement_error(run, v, rec.t, rec.p, rec.r.HF);
    const QDate today = QDate::currentDate();
    const QString now = now_text();
    return {
        {QStringLiteral("P"), today},
        {QStringLiteral("P1"), now},
        {QStringLiteral("P2"), int(qint8(rec.r.DD))},
        {QStringLiteral("P3"), int(qint8(rec.r.MM))},
        {QStringLiteral("P4"), int(qint8(rec.r.YY))},
        {QStringLiteral("P5"), int(qint8(rec.r.HH))},
        {QStringLiteral("P6"), int(qint8(rec.r.NN))},
        {QStringLiteral("P7"), rec.hf},
        {QStringLiteral("P8"), rec.hw},
        {QStringLiteral("P9"), rec.t},
        {QStringLiteral("P10"), rec.p_value},
        {QStringLiteral("P11"), v.volume},
        {QStringLiteral("P18"), 0},
        {QStringLiteral("P19"), error},
        {QStringLiteral("P20"), 1},
        {QStringLiteral("P21"), !rec.with_density_meter ? 1 : rec.density_error ? -1 : 0},
        {QStringLiteral("P22"), rec.clock.valid ? rec.clock.date : today},
        {QStringLiteral("P23"), rec.clock.valid ? rec.clock.time : now},
    };
}

QVariantMap with(QVariantMap params, const QVariantMap &more)
{
    params.insert(more);
    return params;
}

std::optional<int> product_by_code(Statements &run, const QString &code, int task_kind)
{
    const Rows rows = run.select(task_kind == 2 ? QStringLiteral("select * from NP where CODENP=:CODENP and DEL=0")
                                                : QStringLiteral("select * from NP where CODENP=:CODENP"),
                                 {{QStringLiteral("CODENP"), code}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("KODNP")).toInt();
}

void insert_raw_result(Statements &run, const Record &rec, int kodnp)
{
    run.exec(QStringLiteral("insert into TTN_TIME_P(NUM_Z,KODNP,NUM_TC,TIP_TC,KOL_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,"
                            "T,P,NUMTTN,ERRORS,DATEZ, TIMEZ) values(:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,:P11,:P12,"
                            ":P13,:P14,:P15,:P16,:P17,:P18,:P19, :P20)"),
             {
                 {QStringLiteral("P1"), rec.what.record_number},
                 {QStringLiteral("P2"), kodnp},
                 {QStringLiteral("P3"), rec.num_tc},
                 {QStringLiteral("P4"), rec.tip_tc},
                 {QStringLiteral("P5"), rec.what.record_count},
                 {QStringLiteral("P6"), rec.what.reading_date},
                 {QStringLiteral("P7"), rec.what.reading_time},
                 {QStringLiteral("P8"), int(qint8(rec.r.DD))},
                 {QStringLiteral("P9"), int(qint8(rec.r.MM))},
                 {QStringLiteral("P10"), int(qint8(rec.r.YY))},
                 {QStringLiteral("P11"), int(qint8(rec.r.HH))},
                 {QStringLiteral("P12"), int(qint8(rec.r.NN))},
                 {QStringLiteral("P13"), rec.hf},
                 {QStringLiteral("P14"), rec.hw},
                 {QStringLiteral("P15"), rec.t},
                 {QStringLiteral("P16"), rec.p_value},
                 {QStringLiteral("P17"), rec.what.task_number},
                 {QStringLiteral("P18"), rec.density_error ? QStringLiteral("Ошибка плотности") : QStringLiteral("")},
                 {QStringLiteral("P19"), rec.clock.valid ? rec.clock.date : rec.what.reading_date},
                 {QStringLiteral("P20"), rec.clock.valid ? rec.clock.time : rec.what.reading_time},
             });
}

void complete(Statements &run, const Record &rec)
{
    complete_read_car(run, {rec.what.task_number, rec.num_tc}, rec.density_valid());
}

void store_standard_result(Statements &run, const Record &rec)
{
    const Rows rows = run.select(QStringLiteral("select * from  TTN,TTN_TC where TTN.NUMTTN=TTN_TC.NUMTTN  and "
                                                "TTN_TC.NUMTTN=:NUMTTN and NUM_TC=:NUM_TC  and PRIZN_TC=1 and TTN.TIP_BD=1"),
                                 rec.car_key());
    if (rows.isEmpty())
        return;
    run.exec(QStringLiteral("update TTN_TC set DATE1=:P,TIME1=:P1,DD=:P2,MM=:P3,YYYY=:P4,HH=:P5,NN=:P6,HF=:P7,HW=:P8,"
                            "T=:P9,P=:P10,V=:P11,PRIZN_TC =2,VW=:P18,POG_PROC=:P19,PRIZ_HW=:P20,PRIZ_P=:P21, DATEZ=:P22, "
                            "TIMEZ=:P23  where TTN_TC.NUMTTN=:NUMTTN and NUM_TC=:NUM_TC  and PRIZN_TC=1 "),
             with(result_parameters(run, rec, numtip_of(rows.first())), rec.car_key()));
    complete(run, rec);
}

void store_operator_result(Statements &run, const Record &rec, int kodnp)
{
    const Rows rows = run.select(QStringLiteral("select * from  TTN,TTN_TC where TTN.NUMTTN=TTN_TC.NUMTTN  and "
                                                "TTN_TC.NUMTTN=:NUMTTN and NUM_TC=:NUM_TC  and  TTN.TIP_BD=2"),
                                 rec.car_key());
    if (rows.isEmpty()) {
        // A car the task does not list yet: the operator measured it in the yard.
        const Rows types = run.select(QStringLiteral("select * from  TIPTC where NAME=:NAME"),
                                      {{QStringLiteral("NAME"), rec.tip_tc}});
        const int numtip = types.isEmpty() ? 0 : types.first().value(QStringLiteral("NUM")).toInt();
        QVariantMap p = result_parameters(run, rec, numtip);
        p.insert({
            {QStringLiteral("P"), rec.what.task_number},
            {QStringLiteral("P1"), kodnp},
            {QStringLiteral("P2"), rec.num_tc},
            {QStringLiteral("P3"), rec.tip_tc},
            {QStringLiteral("P4"), rec.r.Measured != 0 ? 2 : 1},
            {QStringLiteral("P5"), QDate::currentDate()},
            {QStringLiteral("P6"), now_text()},
            {QStringLiteral("P7"), int(qint8(rec.r.DD))},
            {QStringLiteral("P8"), int(qint8(rec.r.MM))},
            {QStringLiteral("P9"), int(qint8(rec.r.YY))},
            {QStringLiteral("P10"), int(qint8(rec.r.HH))},
            {QStringLiteral("P11"), int(qint8(rec.r.NN))},
            {QStringLiteral("P12"), rec.hf},
            {QStringLiteral("P13"), rec.hw},
            {QStringLiteral("P14"), rec.t},
            {QStringLiteral("P15"), rec.p_value},
            {QStringLiteral("P16"), numtip},
            {QStringLiteral("P17"), p.value(QStringLiteral("P11"))},
        });
        run.exec(QStringLiteral("insert into TTN_TC( NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,"
                                "HF,HW,T,P,V,M,NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,"
                                "PRIZ_HW,PRIZ_P,P_20,KODSEND,N_NAKLAD, DATEZ, TIMEZ) values(:P,:P1,:P2,:P3,:P4,:P5,:P6,"
                                ":P7,:P8,:P9,:P10,:P11,:P12,:P13,:P14,:P15,:P17,0,:P16,0,0,0,0,0,'',0,0,:P18,:P19,0,"
                                ":P20,:P21,0,-1,'',:P22, :P23)"),
                 p);
        complete(run, rec);
        return;
    }
    const QSqlRecord &row = rows.first();
    if (row.value(QStringLiteral("PRIZN_TC")).toInt() >= 2 || rec.r.Measured == 0)
        return;
    run.exec(QStringLiteral("update TTN_TC set DATE1=:P,TIME1=:P1,DD=:P2,MM=:P3,YYYY=:P4,HH=:P5,NN=:P6,HF=:P7,HW=:P8,"
                            "T=:P9,P=:P10,V=:P11,PRIZN_TC =2,VW=:P18,POG_PROC=:P19,PRIZ_HW=:P20,PRIZ_P=:P21, DATEZ=:P22, "
                            "TIMEZ=:P23 where NUMTTN=:NUMTTN and NUM_TC=:NUM_TC  and PRIZN_TC=1 "),
             with(result_parameters(run, rec, numtip_of(row)), rec.car_key()));
    complete(run, rec);
}

// A value as a literal of the statement's text.
QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
}

// Writes down each statement with its values in place of the parameters.
class Traced : public Statements {
public:
    Traced(Statements &inner, QStringList *out) : inner_(inner), out_(out) {}
    Rows select(const QString &sql, const QVariantMap &params = {}) override
    {
        note(sql, params);
        return inner_.select(sql, params);
    }
    int exec(const QString &sql, const QVariantMap &params = {}) override
    {
        note(sql, params);
        return inner_.exec(sql, params);
    }
private:
    void note(const QString &sql, const QVariantMap &params)
    {
        if (!out_)
            return;
        static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
        QString text;
        qsizetype from = 0;
        for (auto it = parameter.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            text += sql.mid(from, m.capturedStart() - from);
            text += params.contains(m.captured(1)) ? literal(params.value(m.captured(1))) : m.captured(0);
            from = m.capturedEnd();
        }
        out_->append(text + sql.mid(from));
    }
    Statements &inner_;
    QStringList *out_;
};

} // namespace

QString tenths_text(qint32 tenths)
{
    const qint64 value = tenths;
    const QString digits = QString::number(value < 0 ? -value : value);
    const QString text = digits.size() > 1 ? digits.left(digits.size() - 1) + QLatin1Char('.') + digits.right(1)
                                           : QStringLiteral("0.") + digits;
    return value < 0 ? QLatin1Char('-') + text : text;
}

QString record_car_number(const MeasuredRecord &record) { return console_text(record.NUM_TC, 8); }

QString record_car_type(const MeasuredRecord &record) { return console_text(record.TIP_TC, 4); }

QString record_product_code(const char (&codenp)[5])
{
    const QByteArray code(codenp, 4);
    if (code == QByteArrayLiteral("    "))
        return QString::fromLatin1(code);
    QString digits;
    for (char c : code)
        if (c >= '0' && c <= '9')
            digits += QLatin1Char(c);
    return digits.rightJustified(4, QLatin1Char('0'));
}

StoreOutcome store_record(const RecordToStore &what, const MeasuredRecord &record, const AskProduct &ask_product)
{
    return store_record(what, record, ask_product, nullptr);
}

StoreOutcome store_record(const RecordToStore &what, const MeasuredRecord &record, const AskProduct &ask_product,
                          QStringList *statements)
{
    Database &db = Database::current();
    const Record rec(what, record);
    const QString code = record_product_code(record.CODENP);

    // The record is stored whole or not at all. Only the operator's new
    // product is kept on its own: the window commits it before the record's
    // transaction begins, so the product stays even if the record fails.
    // A connection found gone stores the whole record again once it is back;
    // a product added meanwhile is found then and not asked for twice.
    const qsizetype traced_before = statements ? statements->size() : 0;
    const StoreOutcome outcome = with_reconnect(db.connection(), [&] {
        if (statements)
            statements->resize(traced_before);
        std::optional<Work> transaction(std::in_place, db.connection());
        std::optional<int> kodnp;
        {
            InTransaction in_transaction(*transaction);
            Traced lookup(in_transaction, statements);
            kodnp = product_by_code(lookup, code, what.task_kind);
        }
        if (!kodnp) {
            transaction.reset();
            bool ok = false;
            const int added = ask_product ? ask_product(code).toInt(&ok) : -1;
            kodnp = ok ? added : -1;
            transaction.emplace(db.connection());
        }
        InTransaction in_transaction(*transaction);
        Traced run(in_transaction, statements);

        insert_raw_result(run, rec, *kodnp);
        StoreOutcome stored = StoreOutcome::NotProcessed;
        if (what.task_kind == 2) {
            stored = StoreOutcome::Processed;
            store_operator_result(run, rec, *kodnp);
        } else if (what.task_kind == 1 && record.Measured != 0) {
            stored = StoreOutcome::Processed;
            store_standard_result(run, rec);
        }
        tick_profile::mark("store: statements");
        transaction->commit();
        tick_profile::mark("store: commit");
        return stored;
    });

    if (!rec.clock.valid)
        settings.date_error_flag = 1;
    if (rec.density_error)
        write_log(QStringLiteral("Ошибка плотности.Шаг-") + QString::number(what.record_number + 1)
                  + QStringLiteral(",плотность-") + QString::number(record.P) + QStringLiteral(".\n"));
    return outcome;
}

} // namespace zire::measure
