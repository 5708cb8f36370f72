// A transaction of named isolation through the Firebird client API, on the
// attachment that Qt's QIBASE driver opened.
#include "snapshot_work.h"

#include <QSqlDriver>
#include <QVariant>

#include <cstdint>
#include <cstring>

// The few calls of the Firebird client library (libfbclient) this file needs,
// as its public API declares them: handles are unsigned int, status vectors
// of intptr_t.
extern "C" {
using ISC_STATUS = intptr_t;
using FB_API_HANDLE = unsigned int;

struct XSQLDA;

ISC_STATUS isc_start_transaction(ISC_STATUS *, FB_API_HANDLE *, short, ...);
ISC_STATUS isc_commit_transaction(ISC_STATUS *, FB_API_HANDLE *);
ISC_STATUS isc_rollback_transaction(ISC_STATUS *, FB_API_HANDLE *);
ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS *, FB_API_HANDLE *, FB_API_HANDLE *);
ISC_STATUS isc_dsql_prepare(ISC_STATUS *, FB_API_HANDLE *, FB_API_HANDLE *, unsigned short, const char *,
                            unsigned short, XSQLDA *);
ISC_STATUS isc_dsql_execute(ISC_STATUS *, FB_API_HANDLE *, FB_API_HANDLE *, unsigned short, const XSQLDA *);
ISC_STATUS isc_dsql_sql_info(ISC_STATUS *, FB_API_HANDLE *, short, const char *, short, char *);
ISC_STATUS isc_dsql_free_statement(ISC_STATUS *, FB_API_HANDLE *, unsigned short);
int fb_interpret(char *, unsigned int, const ISC_STATUS **);
}

namespace zire {

namespace {

// Transaction parameter buffer: version 3, concurrency (snapshot), write, wait.
const char snapshot_tpb[] = {3, 2, 9, 6};

constexpr unsigned short sql_dialect = 3;
constexpr unsigned short dsql_drop = 2;
constexpr char info_sql_records = 23;
constexpr char info_end = 1;
constexpr char info_req_insert_count = 14;
constexpr char info_req_update_count = 15;
constexpr char info_req_delete_count = 16;

// Status vector of a call; throws with the engine's own words when it failed.
struct Status {
    ISC_STATUS v[20] = {};
    void check()
    {
        if (v[0] != 1 || v[1] == 0)
            return;
        QString text;
        const ISC_STATUS *p = v;
        char buf[512];
        while (fb_interpret(buf, sizeof buf, &p)) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QString::fromUtf8(buf);
        }
        throw DbError(text);
    }
};

int little_endian(const char *p, int length)
{
    int v = 0;
    for (int i = length - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Rows inserted, updated and deleted by the statement's last execution.
int rows_changed(FB_API_HANDLE *stmt)
{
    Status st;
    const char items[] = {info_sql_records};
    char buf[64] = {};
    isc_dsql_sql_info(st.v, stmt, sizeof items, items, sizeof buf, buf);
    st.check();
    if (buf[0] != info_sql_records)
        return 0;
    const int length = little_endian(buf + 1, 2);
    int changed = 0;
    for (int i = 3; i < 3 + length && i < int(sizeof buf) && buf[i] != info_end;) {
        const char item = buf[i];
        const int n = little_endian(buf + i + 1, 2);
        if (item == info_req_insert_count || item == info_req_update_count || item == info_req_delete_count)
            changed += little_endian(buf + i + 3, n);
        i += 3 + n;
    }
    return changed;
}

} // namespace

SnapshotWork::SnapshotWork(QSqlDatabase c)
{
    if (!c.isOpen() || !c.driver())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    const QVariant handle = c.driver()->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != qsizetype(sizeof(FB_API_HANDLE)))
        throw DbError(QStringLiteral("QIBASE: no attachment handle"));
    std::memcpy(&attachment_, handle.constData(), sizeof attachment_);
    Status st;
    isc_start_transaction(st.v, &transaction_, 1, &attachment_, short(sizeof snapshot_tpb), snapshot_tpb);
    st.check();
}

SnapshotWork::~SnapshotWork()
{
    if (transaction_) {
        Status st;
        isc_rollback_transaction(st.v, &transaction_);
    }
}

int SnapshotWork::run(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    FB_API_HANDLE stmt = 0;
    Status st;
    isc_dsql_allocate_statement(st.v, &attachment_, &stmt);
    st.check();
    struct Free {
        FB_API_HANDLE *stmt;
        ~Free()
        {
            Status s;
            isc_dsql_free_statement(s.v, stmt, dsql_drop);
        }
    } free_stmt{&stmt};
    isc_dsql_prepare(st.v, &transaction_, &stmt, 0, text.constData(), sql_dialect, nullptr);
    st.check();
    isc_dsql_execute(st.v, &transaction_, &stmt, sql_dialect, nullptr);
    st.check();
    return rows_changed(&stmt);
}

void SnapshotWork::commit()
{
    Status st;
    isc_commit_transaction(st.v, &transaction_);
    st.check();
    transaction_ = 0;
}

} // namespace zire
