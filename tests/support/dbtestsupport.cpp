// Database fixtures: one template from zire-setup, copied per test.
#include "dbtestsupport.h"

#include "database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zire::test {

static QString template_database()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.path() + "/data");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(build_dir() + "/zire-setup", {});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "zire-setup failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    path = dir.path() + "/data/Zire/Zire.gdb";
    if (!QFile::exists(path))
        ADD_FAILURE() << "zire-setup made no " << path.toStdString();
    return path;
}

QString install_database(const TempHome &home)
{
    const QString target = home.data("Zire.gdb");
    QFile::remove(target);
    const QString source = template_database();
    if (source.isEmpty() || !QFile::copy(source, target))
        ADD_FAILURE() << "cannot copy the template database";
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    return target;
}

QString open_database(const TempHome &home)
{
    const QString path = install_database(home);
    try {
        Database::current().open(path, DbCredentials{});
    } catch (const DbError &e) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << e.text().toStdString();
    }
    return path;
}

DbHome::DbHome() : gdb(open_database(*this)) {}
DbHome::~DbHome() { Database::current().close(); }

bool server_listening()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3050);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

} // namespace zire::test
