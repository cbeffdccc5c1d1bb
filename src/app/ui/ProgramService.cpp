// The program's side of the service window: what the window asks of the main
// window, the polling ticks and the USB reader, and the stand-in that the
// ticks, header decodes and reader answers write into.
#include "app/ui/ProgramServiceLinks.h"
#include "core/Settings.h"

#include <QLineEdit>
#include <QPushButton>

namespace qv {

ServiceWindowLink& Program::serviceLink() {
    if (!m_serviceLinks) m_serviceLinks = std::make_unique<ServiceLinks>(*this);
    return *m_serviceLinks;
}

Service_frm* Program::serviceWindow() {
    if (m_service) return m_service;
    if (!hasWindowParts() || !mainForm()) return nullptr;
    serviceLink();
    const Version v = version();
    const QString titleAndVersion =
        QStringLiteral("%1 ver: %2.%3.%4").arg(kApplicationTitle).arg(v.major).arg(v.minor).arg(v.revision);
    m_service = new Service_frm({flags(), collector(), oneWire(), polling().link(), *m_serviceLinks,
                                 *m_serviceLinks, dialogs(), liveTexts(), clock(), kApplicationTitle,
                                 titleAndVersion, m_jobs, m_serviceLinks->takeStartPlace()});
    Service_frm* w = m_service;
    m_serviceLinks->giveKept(*w);
    connect(w, &Service_frm::unloaded, this, [this, w] {
        // The next use makes a new window, with its controls as at the start.
        if (m_service == w) m_service = nullptr;
        w->deleteLater();
    });
    return m_service;
}

void Program::loadServiceWindow() {
    // The start shows it nowhere: it is made when first needed, as this start
    // would have left it and with what was written since (ServiceLinks).
    if (!hasWindowParts() || !mainForm()) return;
    serviceLink();
    ServiceLinks& links = *m_serviceLinks;
    if (!m_service) links.loadedAtStart(mainForm()->pos());
    links.setMemoryRom(2, QString());
    links.setCommand6Enabled(false);
    links.setOptions(0, 0, 0, 0);
    links.setVersion(QString());
}

void Program::menuService_Click() {
    if (Service_frm* w = serviceWindow()) w->showModeless();
}

} // namespace qv
