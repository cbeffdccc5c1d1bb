#pragma once

namespace qv {

// What the about/options window asks of the rest of the program when the
// user applies a choice. The program carries these out; tests record them.
class AboutActions {
public:
    virtual ~AboutActions() = default;

    // The stored adapter and port take effect: hide the main window, let
    // pending window events run and run the start procedure again.
    virtual void restartProgram() = 0;
    // The USB reader replaces a 1-Wire adapter: unload the main window; its
    // close sequence ends the program, and the next start uses the reader.
    virtual void endProgram() = 0;
    // The USB reader link: one command to the reader, and the disconnect.
    virtual void HID_Send_Command(int command, int parameter) = 0;
    virtual void DisconnectFromHID() = 0;
    // The language index is stored, set and this window relabelled: relabel
    // every other window and let the main window start a new round. A
    // language change never ends the program.
    virtual void changeLanguage(int langIndex) = 0;
    // The choice just applied could not be stored in the per-user settings
    // (their file was refused, or can't be written): the user is told, once a run.
    virtual void choiceNotStored() = 0;
    // The window was closed with its close button.
    virtual void showMainWindow() = 0;
    // The register was rewritten from the conversion file: the register
    // windows show the table anew.
    virtual void registerChanged() = 0;
    // The conversion file was missing: the main window's read button is enabled.
    virtual void enableReadButton() = 0;
};

} // namespace qv
