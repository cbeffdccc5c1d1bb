#pragma once

#include "reports/CsvExport.h"

#include <QElapsedTimer>

namespace qv {

class Main_frm;

// The main window as the CSV exports see it.
class CsvExportWindowView final : public CsvExportView {
public:
    explicit CsvExportWindowView(Main_frm& form) : m_form(form) {}

    void setGaugeMaximum(int maximum) override;
    int gaugeValue() const override { return m_value; }
    void setGaugeValue(int value) override;
    void setCommand2Enabled(bool on) override;
    void setCommand9Caption(const QString& caption) override;
    void exitAgain() override;
    void letEventsRun() override;
    QString text3() const override;
    QString text4() const override;
    QString text5() const override;
    QString text6() const override;
    QString text8() const override;
    QString text9() const override;
    QString mechanicalStatusCaption() const override;

private:
    Main_frm& m_form;
    int m_value = 0;
    QElapsedTimer m_sinceDrawn;
};

} // namespace qv
