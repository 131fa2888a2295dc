// The Session class, the operations of Preset and the module functions.
// Commands with out-values return a tuple: the status, then the out-values.
// Every library call of a session or a preset runs with the interpreter lock
// released; arguments and results convert while it is held.

#include "bindings.h"
#include "containers.h"
#include "lockreleased.h"

#include "TamselSession.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace PyTamsel {

namespace {

using namespace Tamsel;

using Unlocked = py::call_guard<LockReleased>;

// Calls Command with value-initialised out-values, the lock released, and
// returns the status and the out-values, whatever the status.
template <typename... Out, typename Command> py::tuple WithOutValues(Command&& command) {
    // The out-values start value-initialised: numbers are zero, and strings and vectors are empty.
    // A failed command therefore still returns defined values in the tuple.
    std::tuple<Out...> out{};
    // Assigned inside the unlocked block before anything reads it.
    StatusCode status;
    {
        // The lock comes back when this guard is destroyed at the closing brace. That happens
        // before py::make_tuple converts anything, and the conversion needs the lock.
        const LockReleased unlocked;
        // std::apply passes each element of out by reference as the command's parameters, so the
        // library writes straight into the tuple.
        status = std::apply(command, out);
    }
    // A second unpacking moves each filled value into make_tuple. For example, Out =
    // ResolutionMode, RefreshMode gives Python (status, mode, rate).
    return std::apply([&](Out&... values) { return py::make_tuple(status, std::move(values)...); }, out);
}

// A tuple command for a library member whose only parameters are out-values.
template <typename... Out> auto TupleCommand(StatusCode (Session::*member)(Out&...)) {
    // Out... is deduced from the member's signature. A member StatusCode (Session::*)(bool&)
    // becomes a Python method returning (status, bool).
    return [member](Session& session) {
        return WithOutValues<Out...>([&](Out&... out) { return (session.*member)(out...); });
    };
}

// A directly bound command whose record argument the library reads: it gets a
// copy made while the lock is held, since another Python thread may change or
// replace the record's parts while the library works without the lock.
template <typename Record> auto RecordCommand(StatusCode (Session::*member)(const Record&)) {
    // The record arrives as a reference to the C++ object behind the Python argument, so it is
    // only read while the lock is held.
    return [member](Session& session, const Record& record) {
        const Record copy = record;
        // Released only after the copy exists; the library sees nothing but the copy.
        const LockReleased unlocked;
        return (session.*member)(copy);
    };
}

// The library's new[] array of first and last player, or None for null.
py::object PlayerRange(uint32_t* range) {
    // Ownership is taken before anything can throw, so the array is freed on every path, including
    // a failing append.
    const std::unique_ptr<uint32_t[]> owned(range);
    if (!owned) {
        return py::none();
    }
    py::list firstAndLast;
    // Exactly two elements are read: the first player and then the last.
    firstAndLast.append(owned[0]);
    firstAndLast.append(owned[1]);
    return firstAndLast;
}

} // namespace

// Destruction runs with the lock released, between begin_deletion and end_deletion. The saved
// thread state is handed back to TakeLockBackOrPark afterwards. Only then, with the session gone,
// are its callbacks forgotten.
void SessionDeleter::operator()(Session* session) const {
    begin_deletion(session);
    // From here until TakeLockBackOrPark, nothing may touch Python objects.
    PyThreadState* const state = PyEval_SaveThread();
    delete session;
    end_deletion(session);
    TakeLockBackOrPark(state);
    // The library calls nothing back for a deleted session.
    forget_callbacks(session);
}

void init_session(py::module_& m) {
    SessionClass session(m, "Session");
    // NumAttempts defaults to -1 and goes to the library unchanged; the constructor itself runs
    // without the lock.
    session.def(py::init<const std::string&, int32_t>(), py::arg("IP"), py::arg("NumAttempts") = -1, Unlocked());

    // Each command registered in this chain returns a tuple whose first element is the status,
    // followed by the out-values in the library's parameter order.
    session.def("SynchronizerBusy", TupleCommand(&Session::SynchronizerBusy))
        .def("ReadLog",
             [](Session& s, const std::string& name, int32_t a, int32_t b, int32_t c) {
                 // Name and the three integers go to ReadLog in the order given; the text it
                 // writes becomes the tuple's second element.
                 return WithOutValues<std::string>([&](std::string& text) { return s.ReadLog(name, a, b, c, text); });
             })
        .def("GetLogsZip",
             [](Session& s) {
                 // Written out by hand so the archive reaches Python as bytes; through pybind11's
                 // stl conversion a std::vector<uint8_t> would become a list of ints.
                 std::vector<uint8_t> zip;
                 StatusCode status;
                 {
                     const LockReleased unlocked;
                     status = s.GetLogsZip(zip);
                 }
                 // The bytes object is built after the lock is retaken, from the vector's
                 // contents.
                 return py::make_tuple(status, py::bytes(reinterpret_cast<const char*>(zip.data()), zip.size()));
             })
        .def("IsMirror", TupleCommand(&Session::IsMirror))
        .def("GetSupportsLumar", TupleCommand(&Session::GetSupportsLumar))
        .def("GetIsServerUnit", TupleCommand(&Session::GetIsServerUnit))
        .def("DetectUpdate", TupleCommand(&Session::DetectUpdate))
        .def("GetServerVersion", TupleCommand(&Session::GetServerVersion))
        .def("GetDesignatedPrimary", TupleCommand(&Session::GetDesignatedPrimary))
        .def("GetUnitType", TupleCommand(&Session::GetUnitType))
        .def("GetEffectivePrimary", TupleCommand(&Session::GetEffectivePrimary))
        .def("GetKonaHardwareState", TupleCommand(&Session::GetKonaHardwareState))
        .def("GetCurrentRole", TupleCommand(&Session::GetCurrentRole))
        .def("GetUnitID", TupleCommand(&Session::GetUnitID))
        .def("GetBMDResolution",
             [](Session& s, uint32_t index) {
                 // Index is an input; mode and rate are the out-values, returned as (status, mode,
                 // rate).
                 return WithOutValues<ResolutionMode, RefreshMode>(
                     [&](ResolutionMode& mode, RefreshMode& rate) { return s.GetBMDResolution(index, mode, rate); });
             })
        .def("GetTimeCode",
             [](Session& s, int32_t pk) {
                 return WithOutValues<TimeCode>([&](TimeCode& code) { return s.GetTimeCode(pk, code); });
             })
        .def("ReadAssetMetadata",
             [](Session& s, const std::string& path) {
                 return WithOutValues<AssetMetadata>(
                     [&](AssetMetadata& metadata) { return s.ReadAssetMetadata(path, metadata); });
             })
        .def("GetIP",
             [](Session& s, int32_t adapter) {
                 return WithOutValues<NetworkInfo>([&](NetworkInfo& info) { return s.GetIP(adapter, info); });
             })
        .def("GetDisks", TupleCommand(&Session::GetDisks))
        .def(
            "GetDiskAssets",
            [](Session& s, const std::string& driveName, const std::string& subpath) {
                // The library takes the entries before the drive name and subpath. Calling with
                // only DriveName lists with an empty Subpath.
                return WithOutValues<std::vector<ExternalAsset>>(
                    [&](std::vector<ExternalAsset>& entries) { return s.GetDiskAssets(entries, driveName, subpath); });
            },
            py::arg("DriveName"), py::arg("Subpath") = "")
        .def("GetPresets", TupleCommand(&Session::GetPresets))
        .def("GetPresetStates", TupleCommand(&Session::GetPresetStates))
        .def("GetAssets", TupleCommand(&Session::GetAssets))
        .def("GetWatchPaths", TupleCommand(&Session::GetWatchPaths))
        .def("GetMirrors", TupleCommand(&Session::GetMirrors))
        .def("GetSupportedSinks", TupleCommand(&Session::GetSupportedSinks))
        .def("GetGenlockSettings", TupleCommand(&Session::GetGenlockSettings))
        .def("DownloadState", TupleCommand(&Session::DownloadState));

    // Bound directly to the library's members. A second form of a name is
    // tried only when the tuple form's arguments do not match.
    session.def("Reconnect", &Session::Reconnect, py::arg("Host") = "", Unlocked())
        .def("Connected", &Session::Connected, Unlocked())
        .def("GetHost", &Session::GetHost, Unlocked())
        .def("GetHostOS", &Session::GetHostOS, Unlocked())
        .def("SetHorzGenlock", &Session::SetHorzGenlock, Unlocked())
        .def("SetVertGenlock", &Session::SetVertGenlock, Unlocked())
        .def("Take", &Session::Take, Unlocked())
        .def("End", &Session::End, Unlocked())
        .def("Pause", &Session::Pause, Unlocked())
        .def("SetPause", &Session::SetPause, Unlocked())
        .def("UnsetPause", &Session::UnsetPause, Unlocked())
        .def("SetPausedState", &Session::SetPausedState, Unlocked())
        .def("SeekTo", &Session::SeekTo, Unlocked())
        .def("InstallAsset", &Session::InstallAsset, Unlocked())
        .def("DeleteAsset", &Session::DeleteAsset, Unlocked())
        .def("RenameAsset", &Session::RenameAsset, Unlocked())
        .def("ReadAssetMetadata",
             [](Session& s, const std::string& path, AssetMetadata& metadata) {
                 // Filled in a copy, so the object changes only while the lock is held.
                 AssetMetadata filled = metadata;
                 // This form takes a caller-supplied metadata object, which a call with only a
                 // path never matches. It returns just the status; the values reach Python through
                 // the object passed in.
                 StatusCode status;
                 {
                     const LockReleased unlocked;
                     status = s.ReadAssetMetadata(path, filled);
                 }
                 // Moved back only after the lock is retaken, so Python sees the object change in
                 // one step.
                 metadata = std::move(filled);
                 return status;
             })
        .def("ReorderPresets", &Session::ReorderPresets, Unlocked())
        .def("DeletePreset", &Session::DeletePreset, Unlocked())
        .def("CreatePreset", RecordCommand(&Session::CreatePreset))
        .def("UpdatePreset", RecordCommand(&Session::UpdatePreset))
        .def("MovePreset", &Session::MovePreset, Unlocked())
        .def("BeginUpdate", &Session::BeginUpdate, Unlocked())
        // The library writes into copies of the arguments; only the status returns.
        .def("DetectUpdate", &Session::DetectUpdate, Unlocked())
        .def("EjectDisk", &Session::EjectDisk, Unlocked())
        .def("SetIP", RecordCommand(&Session::SetIP))
        .def("SelectPreset", &Session::SelectPreset, Unlocked())
        .def("AddMirror", &Session::AddMirror, Unlocked())
        .def("DeconfigureSync", &Session::DeconfigureSync, Unlocked())
        .def("RebootTamsel", &Session::RebootTamsel, Unlocked())
        .def("ShutdownTamsel", &Session::ShutdownTamsel, Unlocked())
        .def("SoftRebootTamsel", &Session::SoftRebootTamsel, Unlocked())
        .def("SelectNext", &Session::SelectNext, Unlocked())
        .def("SelectPrev", &Session::SelectPrev, Unlocked())
        .def("DeleteGoto", &Session::DeleteGoto, Unlocked())
        .def("DeleteCountdown", &Session::DeleteCountdown, Unlocked())
        .def("RenameGoto", &Session::RenameGoto, Unlocked())
        .def("RenameCountdown", &Session::RenameCountdown, Unlocked())
        .def("CreateGoto", &Session::CreateGoto, Unlocked())
        .def("CreateCountdown", &Session::CreateCountdown, Unlocked())
        .def("TakeNext", &Session::TakeNext, Unlocked())
        .def("TakePrev", &Session::TakePrev, Unlocked())
        .def("StartSpoke", &Session::StartSpoke, Unlocked())
        .def("RestartSpoke", &Session::RestartSpoke, Unlocked())
        .def("KillSpoke", &Session::KillSpoke, Unlocked())
        .def("ExportLogsZip", &Session::ExportLogsZip, Unlocked())
        .def("SetUnitNickname", &Session::SetUnitNickname, Unlocked())
        .def("SetBMDResolution", &Session::SetBMDResolution, Unlocked())
        .def("UploadState", &Session::UploadState, Unlocked())
        .def("ExitSupervisor", &Session::ExitSupervisor, Unlocked())
        .def("ManualAddAsset", &Session::ManualAddAsset, Unlocked())
        .def("ManualForgetAsset", &Session::ManualForgetAsset, Unlocked())
        .def("AddWatchPath", &Session::AddWatchPath, Unlocked())
        .def("DeleteWatchPath", &Session::DeleteWatchPath, Unlocked())
        .def("SetCommandTimeoutSecs", &Session::SetCommandTimeoutSecs, Unlocked())
        .def("GetCommandTimeoutSecs", &Session::GetCommandTimeoutSecs, Unlocked())
        .def("HasConnectionError", &Session::HasConnectionError, Unlocked())
        .def("SetKonaHardwareMode", &Session::SetKonaHardwareMode, py::arg("Resolutions"), py::arg("RefreshRate"),
             py::arg("HDRMode") = TAMSEL_HDR_DISABLED, py::arg("EOTFSetting") = TAMSEL_EOTF_NORMAL,
             py::arg("ConstLumin") = false, py::arg("AudioConfig") = TAMSEL_KAC_DISABLED, Unlocked());

    // Registered after every command above is defined on the class.
    init_callbacks(session);
}

void init_preset_operations(PresetClass& preset) {
    // Each of these preset queries runs with the lock released.
    preset.def("GetPlayersForCanvas", &Preset::GetPlayersForCanvas, Unlocked())
        .def("LookupCanvasByPlayer", &Preset::LookupCanvasByPlayer, py::return_value_policy::reference_internal,
             Unlocked())
        .def("GetPlayerRangeForCanvas",
             [](const Preset& p, uint32_t canvasIndex) {
                 uint32_t* range;
                 {
                     const LockReleased unlocked;
                     // Only the raw pointer is taken here. PlayerRange builds the Python list and
                     // frees the array once the lock is held again.
                     range = p.GetPlayerRangeForCanvas(canvasIndex);
                 }
                 return PlayerRange(range);
             })
        .def("GetActivePlayerForCanvas", &Preset::GetActivePlayerForCanvas, Unlocked());
}

void init_functions(py::module_& m) {
    // Bound without Unlocked, so the LAN search runs with the interpreter lock held.
    m.def("GetLANTamsels", &GetLANTamsels);
    m.def("AttachAssetToCanvas",
          [](EasyCanvasAlignment alignment, const std::string& path, const Size2D& size, CanvasInfo& canvas) {
              // The library appends to the canvas's asset list; it works on a
              // copy so that Python objects standing for the current elements
              // keep valid storage (see ReplaceContainer).
              CanvasInfo changed = canvas;
              // On failure the Python canvas is untouched, since only the copy was changed.
              if (!AttachAssetToCanvas(alignment, path, size, changed)) {
                  return false;
              }
              // The library's new asset list is moved into the existing container rather than
              // assigned, as the note above describes.
              ReplaceContainer(canvas.Assets, std::move(changed.Assets));
              // A moved-from vector is valid but unspecified; clearing leaves it empty.
              changed.Assets.clear();
              // Besides Assets, only CanvasCfg, SinkTypes and Index are copied back. Any other
              // field the library changed stays in the discarded copy.
              canvas.CanvasCfg = changed.CanvasCfg;
              canvas.SinkTypes = changed.SinkTypes;
              canvas.Index = changed.Index;
              return true;
          });
    // Runs with the lock held. For a null result it gives None; otherwise it returns [first, last]
    // and frees the array.
    m.def("GetPlayerRange", [](Player players) { return PlayerRange(GetPlayerRange(players)); });
    m.def("PlayersToIntegers", &PlayersToIntegers);
}

} // namespace PyTamsel
