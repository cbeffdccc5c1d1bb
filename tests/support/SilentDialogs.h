#pragma once

// A Dialogs double that answers every message with OK and every other
// dialog with nothing, recording nothing: for benchmarks and fuzz targets
// whose inputs may raise any number of messages. Header only, so that the
// benchmarks build without the tests.

#include "platform/Dialogs.h"

namespace qv::test {

class SilentDialogs final : public Dialogs {
public:
    MsgResult message(const QString&, MsgIcon, MsgButtons, const QString&) override { return MsgResult::Ok; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter() override { return false; }
};

} // namespace qv::test
