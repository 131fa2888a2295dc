#pragma once
// Test-only control of the simulated units behind the stand-in client library.
// Tests and the demo include this; production code never does.

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TamselSim {

// --- The simulated network -------------------------------------------------
// Replaces the network with the built-in demo units (fresh state, fresh
// scratch drives). Sessions opened before keep existing but are disconnected.
void LoadDemo();
// Replaces the network with the units a JSON document describes. On a bad
// document returns false with a message in Error and leaves an empty network.
bool LoadNetworkJson(const std::string& JsonText, std::string& Error);
// GUIDs of the units on the network, in configuration order.
std::vector<std::string> UnitGUIDs();
// Takes a unit offline (its sessions report a connection error at once) or
// brings it back.
void SetOnline(const std::string& GUID, bool Online);

// --- The clock ---------------------------------------------------------------
// With a manual clock the library stops ticking by itself; Advance steps it.
void SetManualClock(bool Manual);
// Moves the clock on by Milliseconds in ticks of at most 100 ms, playing,
// looping, linking, ingesting and firing events as real time would.
void Advance(int32_t Milliseconds);

// --- Faults and observation ----------------------------------------------
// The next Count calls of the named Session command (such as "GetPresets"),
// on any unit, fail with Status and change nothing.
void FailNextCalls(const std::string& Command, int32_t Count, Tamsel::StatusCode Status);
// The same for the Count calls after the next Skip ones, which succeed.
void FailCallsAfter(const std::string& Command, int32_t Skip, int32_t Count, Tamsel::StatusCode Status);
// Calls of the named Session command since the last ResetCallCounts, all units.
int32_t CallCount(const std::string& Command);
void ResetCallCounts();
// Time spent inside Session commands since the last ResetCallCounts, all units
// and threads, in nanoseconds.
int64_t TimeInCalls();
// Round-trip delay applied to every Session command (0 by default).
void SetRoundTripDelay(int32_t Milliseconds);
// Marks several presets of a unit selected at once.
void SelectPresets(const std::string& GUID, const std::vector<int32_t>& PKs);
// Makes the unit play these presets as one group: a Take of any of them also
// starts those of them that are not playing. An empty list ends the grouping.
void SetTakenTogether(const std::string& GUID, const std::vector<int32_t>& PKs);

// --- Kept answers ------------------------------------------------------------
// Bytes of path text the unit keeps with the metadata answers it remembers
// (each path asked for and the path its answer reports).
size_t KeptMetadataText(const std::string& GUID);

// --- Events ------------------------------------------------------------------
// Fires a state event of that type to every session of the unit.
void FireStateEvent(const std::string& GUID, Tamsel::StateEventType Type);
// Fires a playback event to every session of the unit.
void FirePlaybackEvent(const std::string& GUID, Tamsel::PlaybackEventType Event, int32_t PK, int32_t Position);
// Returns once every event queued so far has been delivered (callbacks run on
// the library's own thread).
void FlushEvents();

// --- Power -------------------------------------------------------------------
// How long a reboot keeps a unit offline (2000 ms by default); the unit comes
// back by the clock.
void SetRebootDuration(int32_t Milliseconds);

// --- Assets (layout simulator and metadata cache) -------------------------
// Gives the unit's listed asset at Path (exact spelling) a new state and
// checksum in place, as an ingest or a file change would, and fires ASSETS.
// False when the unit does not list such an asset.
bool SetAssetState(const std::string& GUID, const std::string& Path, Tamsel::AssetState Status,
                   const std::string& Checksum);

// --- State transfer -------------------------------------------------------
// The two texts of the unit's last UploadState since the network was loaded,
// kept also when the unit refused them; false when there was none.
bool LastUploadState(const std::string& GUID, std::string& Presets, std::string& Configuration);
// The unit's next DownloadState succeeds with these two texts in place of its
// own state (then downloads are its own again).
void SetNextDownloadState(const std::string& GUID, const std::string& Presets, const std::string& Configuration);

// --- Outputs -----------------------------------------------------------------
// Store a unit's Kona hardware state, or its BMD outputs (mode and rate of
// output 0 up), exactly as given: nothing is checked, so invalid and
// out-of-range modes and rates stay as they are. Each fires a hardware-state
// event.
void SetKonaStateVerbatim(const std::string& GUID, const Tamsel::KonaHardwareState& State);
void SetBMDOutputsVerbatim(const std::string& GUID,
                           const std::vector<std::pair<Tamsel::ResolutionMode, Tamsel::RefreshMode>>& Outputs);

// --- Assets (asset table and ingest) ------------------------------------------
// Lists Record on the unit exactly as given (any state, sizes and path, no
// file needed), replacing the listed asset of the same FullPath, and fires
// ASSETS. False for an unknown unit.
bool PutAsset(const std::string& GUID, const Tamsel::Asset& Record);
// The unit's next Count ingests stop part way (after three of their five
// ticks) in state ERROR, with the part copied so far as CurrentSize; nothing
// reaches the watch folder. 0 ends the fault. False for an unknown unit.
bool FailNextIngests(const std::string& GUID, int32_t Count);

} // namespace TamselSim
