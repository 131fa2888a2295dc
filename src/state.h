#pragma once
// Saving a unit's whole state to a ".tmst" file and loading one onto a unit,
// for the main window's "Save system state" and "Load system state". Each asks
// for the file in a modal dialog while the caller's handle (and with it the
// registry lock) is held; a failure is logged and shown in a modal message
// box named FailureBoxName.

struct SessionHandle;

namespace State {

inline constexpr char FailureBoxName[] = "StateFailureBox";

// True when the unit's state was written to the chosen file.
bool Save(SessionHandle& Handle);
// True when the chosen file's two texts were sent to the unit and taken.
bool Load(SessionHandle& Handle);

} // namespace State
