#include "installer/QtCarriedResources.h"

#include <QFile>
#include <QResource>
#include <QString>

// The resource data the build links into QMDownloader (CarriedBlob.cpp); weak, so that other
// programs and tests that carry nothing link without it.
extern "C" const unsigned char qm_carried_rcc[] __attribute__((weak));

bool QtCarriedResources::Find(uint16_t id, const std::string& type, std::string* bytes) const {
  QFile file(QStringLiteral(":/carried/") + QString::fromLatin1(CarriedResourceKey(id, type)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  bytes->assign(data.constData(), static_cast<size_t>(data.size()));
  return true;
}

bool RegisterCarriedResources() {
  static const bool registered = qm_carried_rcc != nullptr && QResource::registerResource(qm_carried_rcc);
  return registered;
}
