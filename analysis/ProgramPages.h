#pragma once

// The program's pages, which the lower libraries create through factories:
// the device page (also the second device window of Ctrl+F1), the record
// page, and the device page's pulse-range button on the model's live
// calculator. The program installs them before its main window exists.
namespace ProgramPages {

void install();
// Back to the stand-ins (tests that installed them).
void uninstall();

} // namespace ProgramPages
