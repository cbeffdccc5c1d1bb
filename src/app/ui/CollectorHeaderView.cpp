#include "app/ui/CollectorHeaderView.h"

#include "app/ui/Main_frm.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>

namespace qv {

void CollectorHeaderView::show(const HeaderDecode& d, Main_frm& form, CollectorValues& values) const {
    values = d.values;
    form.Text5->setText(d.Text5);

    if (d.reached(HeaderStage::DeviceRead)) showDevice(d.device, form);
    if (d.reached(HeaderStage::Complete)) {
        const HeaderSettingsView& v = d.settings;
        showMechStatMenu(v.mnuMechStatVisible, v.mnuMechStatEnabled, v.mnuMechStatCaption, form);
        form.Text3->setText(v.Text3);
        form.Text4->setText(v.Text4);
        form.Text8->setText(v.Text8);
        form.Text9->setText(v.Text9);
        if (v.clockBoxesShaded)
            for (QLineEdit* box : {form.Text3, form.Text4, form.Text8, form.Text9})
                setBackColor(box, Colour::ButtonShadow);
        form.fr_logg->setTitle(v.fr_logg);
    }
    if (serviceWindow) serviceWindow(d);
}

void CollectorHeaderView::showDevice(const HeaderDeviceView& v, Main_frm& form) {
    form.Text12->setText(v.Text12);
    form.fr_deviceid->setTitle(v.fr_deviceid);
    form.Text13->setText(v.Text13);
    setBackColor(form.Text13, v.Text13Back);
    setForeColor(form.Text13, Colour::WindowText);
    form.Text15->setText(v.Text15);
    setForeColor(form.Text15, Colour::WindowText);
}

void CollectorHeaderView::showMechStatMenu(bool visible, bool enabled, const QString& caption,
                                           Main_frm& form) {
    form.mnuMechStat->setVisible(visible);
    if (!visible) return;
    form.mnuMechStat->setEnabled(enabled);
    form.mnuMechStat->setText(caption);
}

} // namespace qv
