#pragma once

#include "reports/ReportPrinter.h"

namespace qv {

// A printer that only keeps what is laid out (pages()), with fixed metrics
// close to a Times-like serif font: line spacing 1.108 em (3.91 mm at
// 10 points), blanks a quarter em, digits half an em. The page's printable
// area is given in millimetres (A4 portrait by default).
class RecordedPrinter final : public ReportPrinter {
public:
    struct Paper {
        double widthMm = 190; // printable area
        double heightMm = 277;
        bool landscape = false;
    };
    static Paper a4(bool landscape = false);
    static Paper letter(bool landscape = false);

    explicit RecordedPrinter(Paper paper = a4()) : m_paper(paper) {}

    // Make the document fail to begin (a printer that is gone) or fail at
    // the page end number n (1 = the first page end).
    void failToBegin() { m_failBegin = true; }
    void failAtPageEnd(int n) { m_failPageEnd = n; }

protected:
    bool isLandscape() const override { return m_paper.landscape; }
    double mmPerUnitX() const override { return m_paper.widthMm / scaleWidth(); }
    double mmPerUnitY() const override { return m_paper.heightMm / scaleHeight(); }
    double textWidthMm(const QString& text, double points) const override;
    double lineSpacingMm(double points) const override;
    double averageCharWidthMm(double points) const override;
    double pictureWidthMm(Picture which) const override;
    double pictureHeightMm(Picture which) const override { return pictureWidthMm(which); }
    bool beginDocument() override { return !m_failBegin; }
    void drawText(const Item&) override {}
    void drawLine(const Item&) override {}
    void drawBox(const Item&) override {}
    void drawPicture(const Item&) override {}
    bool newPage() override { return ++m_pageEnds != m_failPageEnd; }
    bool finishDocument() override { return true; }
    void abortDocument() override {}

private:
    Paper m_paper;
    bool m_failBegin = false;
    int m_failPageEnd = 0;
    int m_pageEnds = 0;
};

} // namespace qv
