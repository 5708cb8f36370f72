// The environment that gives Firebird's own tools (isql-fb, gfix) the
// benches' login: a command line is visible to every user of the machine.
#pragma once

#include "database.h"

#include <QProcessEnvironment>

namespace zire::bench {

inline QProcessEnvironment login_environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), DbCredentials{}.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), DbCredentials{}.password);
    return env;
}

} // namespace zire::bench
