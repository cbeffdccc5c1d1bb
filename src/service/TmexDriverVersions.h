#pragma once

#include "platform/tmex/Tmex.h"
#include "service/DriverVersions.h"

namespace qv {

// The version calls of the 1-Wire driver the program runs on.
class TmexDriverVersions final : public DriverVersions {
public:
    explicit TmexDriverVersions(Tmex& tmex) : m_tmex(tmex) {}
    void Get_Version(char* text, int size) override { m_tmex.Get_Version(text, size); }
    short TMGetTypeVersion(short portType, char* text, int size) override {
        return m_tmex.TMGetTypeVersion(portType, text, size);
    }

private:
    Tmex& m_tmex;
};

} // namespace qv
