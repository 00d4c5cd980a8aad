#include <QFile>

#include "convert/provisioning.h"
#include "ground/failure.h"

// The resource lives in an object file nothing else refers to; naming its initialiser here
// makes the linker keep it.
static void InitConverterResource() {
    Q_INIT_RESOURCE(converter);
}

namespace provisioning {

QByteArray ConverterBytes() {
    InitConverterResource();
    QFile resource(QStringLiteral(":/custom/101"));
    if (!resource.open(QIODevice::ReadOnly)) {
        throw Failure(Failure::FileNotFound, QStringLiteral("The program carries no converter."));
    }
    return resource.readAll();
}

}  // namespace provisioning
