#pragma once

#include "reports/ReportPrinter.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <map>
#include <memory>
#include <unordered_map>

class QPrinter;

namespace qv {

// The reports' printer on a QPrinter (a printer or a PDF file, as the
// printer dialog left it). The printable area is mapped to the page units;
// fonts are the report font ("Times New Roman CE", which Qt resolves to
// Liberation Serif, a font with Times metrics) in physical points.
// The printer is borrowed and must outlive this object.
class QtReportPrinter final : public ReportPrinter {
public:
    explicit QtReportPrinter(QPrinter& printer);
    ~QtReportPrinter() override;

    // The font the reports print with at the given size.
    static QFont reportFont(double points);
    // The logo and watermark pictures.
    static QImage pictureImage(Picture which);

protected:
    bool isLandscape() const override;
    double mmPerUnitX() const override;
    double mmPerUnitY() const override;
    double textWidthMm(const QString& text, double points) const override;
    double lineSpacingMm(double points) const override;
    double averageCharWidthMm(double points) const override;
    double pictureWidthMm(Picture which) const override;
    double pictureHeightMm(Picture which) const override;
    bool beginDocument() override;
    void drawText(const Item& item) override;
    void drawLine(const Item& item) override;
    void drawBox(const Item& item) override;
    void drawPicture(const Item& item) override;
    bool newPage() override;
    bool finishDocument() override;
    void abortDocument() override;

private:
    struct Metrics {
        QFont font; // as the printer resolves it
        double ascentPx = 0, lineHeightPx = 0, averageCharPx = 0;
        // Texts printed at this size so far, and the layouts of those that
        // came again (a designation, a note, the properties): kept and
        // never shaped again. Both are bounded.
        QSet<QString> seen;
        std::unordered_map<QString, std::unique_ptr<QTextLayout>> kept;
    };
    Metrics& metricsFor(double points) const;
    // The text shaped into one line on the printer's font. A text is drawn
    // right after it is measured: the drawing takes the measured layout
    // instead of shaping the text a second time.
    const QTextLayout& layoutOf(const QString& text, double points) const;
    double pxPerMm() const;
    QPointF toDevice(double x, double y) const;

    QPrinter& m_printer;
    bool m_landscape = false;
    QSizeF m_paintMm;
    double m_pxPerMm = 1;
    QPainter m_painter;
    mutable std::map<double, Metrics> m_metrics;
    mutable QTextLayout m_layout;
    mutable QString m_layoutText;
    mutable double m_layoutPoints = -1;
};

} // namespace qv
