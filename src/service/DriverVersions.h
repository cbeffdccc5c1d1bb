#pragma once

namespace qv {

// The 1-Wire driver library's two version calls, as the options window uses
// them. Each writes zero-ended text into the caller's buffer.
class DriverVersions {
public:
    virtual ~DriverVersions() = default;
    // The driver's version text.
    virtual void Get_Version(char* text, int size) = 0;
    // The driver text of an adapter type; the text is valid only for a result above 0.
    virtual short TMGetTypeVersion(short portType, char* text, int size) = 0;
};

// No 1-Wire driver installed: no version text, every type call fails.
class NoDriverVersions final : public DriverVersions {
public:
    void Get_Version(char* text, int size) override {
        if (text && size > 0) text[0] = '\0';
    }
    short TMGetTypeVersion(short, char* text, int size) override {
        if (text && size > 0) text[0] = '\0';
        return -1;
    }
};

} // namespace qv
