#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <iterator>

namespace qv {
namespace {

class WithOldButtonContext final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        QString t = QTranslator::translate(context, source, disambiguation, n);
        if (t.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            t = QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
        return t;
    }
};

} // namespace

QtTranslation::~QtTranslation() {
    if (m_installed) QCoreApplication::removeTranslator(m_translator.get());
}

QString QtTranslation::languageCode(int langIndex) {
    static const char* const codes[] = {"", "hu", "sk", "ro", "nl"};
    if (langIndex < 0 || langIndex >= int(std::size(codes))) return {};
    return QString::fromLatin1(codes[langIndex]);
}

QString QtTranslation::fileFor(int langIndex) {
    const QString code = languageCode(langIndex);
    if (code.isEmpty()) return {};
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") + code +
                         QStringLiteral(".qm");
    return QFileInfo::exists(file) ? file : QString();
}

bool QtTranslation::use(int langIndex) {
    if (m_installed) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_installed = false;
    }
    const QString file = fileFor(langIndex);
    if (file.isEmpty()) return false;
    auto translator = std::make_unique<WithOldButtonContext>();
    if (!translator->load(file)) return false;
    m_translator = std::move(translator);
    m_installed = QCoreApplication::installTranslator(m_translator.get());
    return m_installed;
}

} // namespace qv
