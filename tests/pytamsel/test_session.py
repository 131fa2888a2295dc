"""Sessions, the operations of Preset and the module functions, against the simulated units."""
import gc
import subprocess
import sys
import threading
import time

import pytest

import pytamsel as t
import _tamselsim as sim
from conftest import MAIN_UNIT, playable_pk, unit_guid

OK = t.TAMSEL_STATUS_OK


def test_constructor_arguments(demo):
    named = t.Session(IP=MAIN_UNIT, NumAttempts=1)
    assert named.Connected() and not named.HasConnectionError()
    assert named.GetHost() == MAIN_UNIT
    assert t.Session(MAIN_UNIT).Connected()  # NumAttempts defaults to -1
    with pytest.raises(TypeError):
        t.Session(127)
    nowhere = t.Session("192.0.2.1", 1)
    assert not nowhere.Connected()
    assert nowhere.GetPresets() == (t.TAMSEL_STATUS_NETWORKERROR, [])


def test_tuple_commands_return_status_and_out_values(session):
    pk = playable_pk(session)
    assert session.Take(pk) == OK  # GetTimeCode answers for a playing preset
    status, assets = session.GetAssets()
    asset_path = assets[0].FullPath
    status, disks = session.GetDisks()
    cases = [
        ("SynchronizerBusy", (), [bool]),
        ("ReadLog", ("tamsel", 0, 0, 10), [str]),
        ("GetLogsZip", (), [bytes]),
        ("IsMirror", (), [bool]),
        ("GetSupportsLumar", (), [bool]),
        ("GetIsServerUnit", (), [bool]),
        ("DetectUpdate", (), [bool, str]),
        ("GetServerVersion", (), [str]),
        ("GetDesignatedPrimary", (), [t.Mirror]),
        ("GetUnitType", (), [t.UnitType]),
        ("GetEffectivePrimary", (), [t.Mirror]),
        ("GetKonaHardwareState", (), [t.KonaHardwareState]),
        ("GetCurrentRole", (), [t.UnitRole]),
        ("GetUnitID", (), [str, str]),
        ("GetTimeCode", (pk,), [t.TimeCode]),
        ("ReadAssetMetadata", (asset_path,), [t.AssetMetadata]),
        ("GetIP", (0,), [t.NetworkInfo]),
        ("GetDisks", (), [list]),
        ("GetDiskAssets", (disks[0].Mountpoint,), [list]),
        ("GetPresets", (), [list]),
        ("GetPresetStates", (), [list]),
        ("GetAssets", (), [list]),
        ("GetWatchPaths", (), [list]),
        ("GetMirrors", (), [list]),
        ("GetSupportedSinks", (), [list]),
        ("GetGenlockSettings", (), [t.GenlockSettings]),
        ("DownloadState", (), [str, str]),
    ]
    for name, args, types in cases:
        result = getattr(session, name)(*args)
        assert type(result) is tuple and len(result) == 1 + len(types), name
        assert result[0] is not None and isinstance(result[0], t.StatusCode), name
        assert result[0] == OK, (name, result[0])
        for value, expected in zip(result[1:], types):
            assert isinstance(value, expected), (name, value)
    assert session.ReadLog("tamsel", 0, 0, 0)[1].startswith("unit started\n")


def test_out_values_convert_to_python(session):
    status, presets = session.GetPresets()
    assert presets and all(isinstance(p, t.Preset) for p in presets)
    status, states = session.GetPresetStates()
    assert {s.PK for s in states} == {p.PK for p in presets}
    status, disks = session.GetDisks()
    assert all(isinstance(d, t.Drive) for d in disks)
    status, entries = session.GetDiskAssets(DriveName=disks[0].Mountpoint, Subpath="")
    assert status == OK and all(isinstance(e, t.ExternalAsset) for e in entries)
    status, sinks = session.GetSupportedSinks()
    assert all(isinstance(s, str) for s in sinks) and "kona" in sinks
    status, kona = session.GetKonaHardwareState()
    assert len(kona.Resolutions) == 4 and all(isinstance(r, t.ResolutionMode) for r in kona.Resolutions)
    status, info = session.GetIP(0)
    assert info.AdapterID == 0 and info.IP == MAIN_UNIT


def test_unit_without_nickname_reports_its_guid_twice(demo):
    for unit in t.GetLANTamsels():
        status, guid, nickname = t.Session(unit.IP, 1).GetUnitID()
        assert status == OK and guid == unit.GUID
        if unit.Nickname == unit.GUID:
            assert nickname == guid
            break
    else:
        pytest.fail("the demo has a unit without a nickname")


@pytest.mark.parametrize("command, empty", [
    ("GetPresets", []),
    ("GetUnitID", ("", "")),
    ("DownloadState", ("", "")),
    ("SynchronizerBusy", (False,)),
])
def test_failing_command_still_returns_its_tuple(session, command, empty):
    sim.FailNextCalls(command, 1, t.TAMSEL_STATUS_FAILED)
    result = getattr(session, command)()
    assert result[0] == t.TAMSEL_STATUS_FAILED
    assert result[1:] == (tuple(empty) if isinstance(empty, tuple) else (empty,))


def test_failing_record_command_returns_a_value_initialised_record(session):
    sim.FailNextCalls("GetKonaHardwareState", 1, t.TAMSEL_STATUS_INTERNALERROR)
    status, kona = session.GetKonaHardwareState()
    assert status == t.TAMSEL_STATUS_INTERNALERROR
    assert kona.Resolutions == [t.TAMSEL_RES_INVALID] * 4 and kona.RefreshRate == t.TAMSEL_REFRESH_INVALID


def test_bmd_outputs_by_index(demo):
    windows = t.Session("127.0.0.2", 1)
    assert windows.GetHostOS() == "WINDOWS"
    assert windows.GetBMDResolution(0) == (OK, t.TAMSEL_RES_1080P, t.TAMSEL_REFRESH_50)
    assert windows.SetBMDResolution(1, t.TAMSEL_RES_720P, t.TAMSEL_REFRESH_60) == OK
    assert windows.GetBMDResolution(1) == (OK, t.TAMSEL_RES_720P, t.TAMSEL_REFRESH_60)
    status, mode, rate = windows.GetBMDResolution(2)  # past the unit's outputs
    assert status != OK and (mode, rate) == (t.TAMSEL_RES_INVALID, t.TAMSEL_REFRESH_INVALID)


def test_offline_unit_fails_every_command_with_its_tuple(session):
    guid = unit_guid(session)
    sim.SetOnline(guid, False)
    assert not session.Connected() and session.HasConnectionError()
    assert session.GetPresetStates() == (t.TAMSEL_STATUS_NETWORKERROR, [])
    status, state = session.GetKonaHardwareState()
    assert status == t.TAMSEL_STATUS_NETWORKERROR and state.Resolutions == [t.TAMSEL_RES_INVALID] * 4
    assert session.Take(1) == t.TAMSEL_STATUS_NETWORKERROR
    sim.SetOnline(guid, True)
    assert session.Reconnect() is True and session.Connected()
    assert session.GetPresetStates()[0] == OK


@pytest.mark.parametrize("call", [
    lambda s, pk: s.SeekTo(pk, -1),
    lambda s, pk: s.GetBMDResolution(-1),
    lambda s, pk: s.SetBMDResolution(0, 3, t.TAMSEL_REFRESH_25),
    lambda s, pk: s.MovePreset(pk, "", -1),
    lambda s, pk: s.Take(str(pk)),
    lambda s, pk: s.SetKonaHardwareMode([t.TAMSEL_RES_1080P] * 3, t.TAMSEL_REFRESH_25),
    lambda s, pk: s.SetKonaHardwareMode([t.TAMSEL_RES_1080P] * 4, 3),
    lambda s, pk: s.CreatePreset(t.PresetState()),
    lambda s, pk: s.SetStateEventCallback(2, print, None),
    lambda s, pk: s.GetDiskAssets(Drive="/mnt/Assets"),
])
def test_bad_arguments_raise_type_error_without_calling_the_library(session, call):
    pk = playable_pk(session)
    sim.ResetCallCounts()
    with pytest.raises(TypeError):
        call(session, pk)
    for command in ("SeekTo", "GetBMDResolution", "SetBMDResolution", "MovePreset", "Take", "SetKonaHardwareMode",
                    "CreatePreset", "GetDiskAssets"):
        assert sim.CallCount(command) == 0


def test_detect_update_forms(session):
    result = session.DetectUpdate()
    assert type(result) is tuple and len(result) == 3
    status = session.DetectUpdate(True, "9.9")
    assert isinstance(status, t.StatusCode)


def test_read_asset_metadata_fills_the_given_object(session):
    status, assets = session.GetAssets()
    path = assets[0].FullPath
    status, expected = session.ReadAssetMetadata(path)
    metadata = t.AssetMetadata()
    assert session.ReadAssetMetadata(path, metadata) == OK
    assert metadata.FilePath == expected.FilePath and metadata.Duration == expected.Duration > 0
    assert (metadata.Resolution.Width, metadata.Resolution.Height) == (
        expected.Resolution.Width, expected.Resolution.Height)


def test_set_kona_hardware_mode_defaults(session):
    status, before = session.GetKonaHardwareState()
    resolutions, rate = list(before.Resolutions), before.RefreshRate
    assert session.SetKonaHardwareMode(resolutions, rate, HDRMode=t.TAMSEL_HDR_BT2020,
                                       EOTFSetting=t.TAMSEL_EOTF_HLG, ConstLumin=True,
                                       AudioConfig=t.KonaAudioConfig(3)) == OK
    status, changed = session.GetKonaHardwareState()
    assert (changed.HDRMode, changed.EOTFSetting, changed.ConstLumin) == (
        t.TAMSEL_HDR_BT2020, t.TAMSEL_EOTF_HLG, True)
    assert session.SetKonaHardwareMode(Resolutions=resolutions, RefreshRate=rate) == OK
    status, after = session.GetKonaHardwareState()
    assert (after.HDRMode, after.EOTFSetting, after.ConstLumin) == (
        t.TAMSEL_HDR_DISABLED, t.TAMSEL_EOTF_NORMAL, False)
    assert list(after.Resolutions) == resolutions and after.RefreshRate == rate


def test_direct_commands_edit_presets_and_marks(session):
    preset = t.Preset()
    preset.Name = "Made in Python"
    assert session.CreatePreset(preset) == OK
    status, presets = session.GetPresets()
    made = next(p for p in presets if p.Name == "Made in Python")
    assert made.PK > 0
    assert session.CreateGoto(made.PK, 4000, "Chorus") == OK
    assert session.RenameGoto(made.PK, 4000, "Refrain") == OK
    status, presets = session.GetPresets()
    made = next(p for p in presets if p.PK == made.PK)
    assert [m.Name for m in made.Gotos.values()] == ["Refrain"]
    made.Notes = "updated"
    assert session.UpdatePreset(made) == OK
    assert session.MovePreset(made.PK, "Encore", 0) == OK
    status, presets = session.GetPresets()
    again = next(p for p in presets if p.PK == made.PK)
    assert again.Notes == "updated" and "Encore" in again.TabDisplayOrder
    assert session.DeleteGoto(made.PK, 4000) == OK
    assert session.DeletePreset(made.PK) == OK
    assert session.DeletePreset(made.PK) != OK  # already gone
    assert session.SetUnitNickname("Stage right") == OK
    assert session.GetUnitID()[2] == "Stage right"
    assert session.SetCommandTimeoutSecs(7) is None and session.GetCommandTimeoutSecs() == 7
    assert session.Reconnect() is True and session.Reconnect(Host=MAIN_UNIT) is True


def test_transport_commands(session):
    pk = playable_pk(session)
    assert session.Take(pk) == OK
    sim.Advance(300)
    status, code = session.GetTimeCode(pk)
    assert status == OK and code.PK == pk
    assert session.SetPause(pk) == OK
    status, states = session.GetPresetStates()
    state = next(s for s in states if s.PK == pk)
    assert state.IsPlaying and state.IsPaused
    assert session.SeekTo(pk, 0) == OK
    assert session.End(pk) == OK
    status, states = session.GetPresetStates()
    assert not next(s for s in states if s.PK == pk).IsPlaying


@pytest.mark.parametrize("command, call", [
    ("GetPresets", lambda s, pk: s.GetPresets()),  # a tuple command
    ("Take", lambda s, pk: s.Take(pk)),  # a directly bound one
    ("GetKonaHardwareState", lambda s, pk: s.GetKonaHardwareState()),
])
def test_commands_release_the_interpreter_lock(session, command, call):
    """Another Python thread runs while a command waits for the unit."""
    pk = playable_pk(session)
    sim.SetRoundTripDelay(2000)  # long, so a busy machine cannot starve the watcher that long
    sim.ResetCallCounts()
    returned_at = []

    def slow_call():
        call(session, pk)
        returned_at.append(time.monotonic())

    worker = threading.Thread(target=slow_call)
    worker.start()
    # This loop needs the lock: it sees the call begin long before the call
    # returns only if the worker released the lock while the unit answered.
    deadline = time.monotonic() + 10
    while sim.CallCount(command) == 0 and time.monotonic() < deadline:
        pass
    seen_at = time.monotonic()
    worker.join(10)
    assert returned_at and returned_at[0] - seen_at > 0.3


def changed_while_the_unit_answers(command, call, change):
    """Runs call on a thread with a slow unit and, once the library has the
    command, runs change on this thread (the interpreter lock is free then)."""
    sim.SetRoundTripDelay(2000)
    sim.ResetCallCounts()
    worker = threading.Thread(target=call)
    worker.start()
    deadline = time.monotonic() + 10
    while sim.CallCount(command) == 0 and time.monotonic() < deadline:
        pass
    change()
    worker.join(30)
    sim.SetRoundTripDelay(0)
    assert not worker.is_alive()


def test_record_arguments_are_taken_as_they_were_at_the_call(session):
    """Another thread may change or replace a record's parts while the library
    works with the interpreter lock released; the library never sees that."""
    status, presets = session.GetPresets()
    preset = presets[0]
    name, canvases = preset.Name, len(preset.Canvases)

    def change():
        preset.Name = "changed meanwhile"
        preset.Canvases = []

    changed_while_the_unit_answers("UpdatePreset", lambda: session.UpdatePreset(preset), change)
    status, after = session.GetPresets()
    stored = next(p for p in after if p.PK == preset.PK)
    assert (stored.Name, len(stored.Canvases)) == (name, canvases)

    # The second form of ReadAssetMetadata still fills the object it was given.
    status, assets = session.GetAssets()
    metadata = t.AssetMetadata()
    results = []
    changed_while_the_unit_answers("ReadAssetMetadata",
                                   lambda: results.append(session.ReadAssetMetadata(assets[0].FullPath, metadata)),
                                   lambda: setattr(metadata, "VideoFormat", "mine"))
    assert results == [OK] and metadata.FilePath == assets[0].FullPath and metadata.VideoFormat != "mine"


# --- Preset operations and module functions ---------------------------------------------

def two_canvas_preset():
    preset = t.Preset()
    for index in range(2):
        canvas = t.CanvasInfo()
        canvas.Index = index
        canvas.CanvasCfg.NumOutputs = 2
        canvas.CanvasCfg.Dimensions = t.Size2D(3840, 1080)
        preset.Canvases = preset.Canvases + [canvas]
    assert t.AttachAssetToCanvas(t.TAMSEL_ECALIGN_STRETCHED, "/mnt/Assets/a.mov", t.Size2D(1920, 1080),
                                 preset.Canvases[0])
    return preset


def test_preset_operations():
    preset = two_canvas_preset()
    assert preset.GetPlayersForCanvas(0) == t.TAMSEL_PLAYER_1 | t.TAMSEL_PLAYER_2
    assert preset.GetPlayersForCanvas(1) == t.TAMSEL_PLAYER_3 | t.TAMSEL_PLAYER_4
    assert preset.GetActivePlayerForCanvas(0) == t.TAMSEL_PLAYER_1
    assert preset.GetActivePlayerForCanvas(1) == t.TAMSEL_PLAYER_INVALID
    assert preset.GetPlayerRangeForCanvas(1) == [3, 4]
    assert preset.GetPlayerRangeForCanvas(7) is None
    with pytest.raises(TypeError):
        preset.GetPlayersForCanvas(-1)
    assert preset.LookupCanvasByPlayer(t.TAMSEL_PLAYER_INVALID) is None


def test_looked_up_canvas_is_a_reference_that_keeps_the_preset_alive():
    preset = two_canvas_preset()
    kept = preset.Canvases
    canvas = preset.LookupCanvasByPlayer(t.TAMSEL_PLAYER_4)
    assert canvas.Index == 1
    canvas.CanvasCfg.NumOutputs = 1
    assert preset.Canvases[1].CanvasCfg.NumOutputs == 1
    del preset, kept
    gc.collect()
    assert canvas.CanvasCfg.NumOutputs == 1 and canvas.Index == 1


def test_module_functions():
    assert t.GetPlayerRange(t.Player(t.TAMSEL_PLAYER_1 | t.TAMSEL_PLAYER_3)) == [1, 3]
    assert t.GetPlayerRange(t.TAMSEL_PLAYER_INVALID) is None
    for _ in range(1000):  # each array is freed
        t.GetPlayerRange(t.Player(15))
    assert t.PlayersToIntegers(t.Player(5)) == [0, 2]
    assert t.PlayersToIntegers(t.TAMSEL_PLAYER_INVALID) == []
    with pytest.raises(TypeError):
        t.GetPlayerRange(5)
    units = t.GetLANTamsels()
    assert any(u.IP == MAIN_UNIT for u in units) and all(isinstance(u, t.LANTamsel) for u in units)


def test_attach_asset_to_canvas_changes_the_canvas_in_place():
    canvas = t.CanvasInfo()
    canvas.CanvasCfg.Dimensions = t.Size2D(1920, 1080)
    assert t.AttachAssetToCanvas(t.TAMSEL_ECALIGN_STRETCHED, "/mnt/Assets/first-asset-with-a-long-name.mov",
                                 t.Size2D(1280, 720), canvas) is True
    first = canvas.Assets[0]
    assert (first.PinnedCoords.Width, first.PinnedCoords.Height) == (1920, 1080)
    for n in range(20):  # the list grows past its storage
        assert t.AttachAssetToCanvas(t.TAMSEL_ECALIGN_TOPLEFT, "/mnt/Assets/%d.mov" % n, t.Size2D(64, 64), canvas)
    assert len(canvas.Assets) == 21
    assert first.FullPath == "/mnt/Assets/first-asset-with-a-long-name.mov"
    assert t.AttachAssetToCanvas(t.TAMSEL_ECALIGN_CENTERED, "/mnt/Assets/x.mov", t.Size2D(0, 0), canvas) is False
    assert len(canvas.Assets) == 21
    with pytest.raises(TypeError):
        t.AttachAssetToCanvas(9, "/mnt/Assets/x.mov", t.Size2D(1, 1), canvas)


# --- Several Python threads ------------------------------------------------------------

def test_several_threads_use_sessions_at_once(demo):
    addresses = [u.IP for u in t.GetLANTamsels()]
    shared = t.Session(MAIN_UNIT, 1)
    errors = []

    def work(session, transport):
        try:
            pk = playable_pk(session) if transport else None
            for _ in range(25):
                assert session.GetPresets()[0] == OK
                assert session.GetPresetStates()[0] == OK
                if transport:
                    assert session.Take(pk) == OK
                    assert session.GetTimeCode(pk)[0] == OK
                    assert session.End(pk) == OK
                assert session.GetUnitID()[0] == OK
        except Exception as error:  # reported below
            errors.append(error)

    # One session per unit plays presets; two threads share one more session.
    def has_presets(session):
        return any(state.TRT > 0 for state in session.GetPresetStates()[1])

    jobs = [(s, has_presets(s)) for s in (t.Session(address, 1) for address in addresses)]
    assert sum(transport for _, transport in jobs) >= 2
    jobs += [(shared, False), (shared, False)]
    threads = [threading.Thread(target=work, args=job) for job in jobs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    assert not any(thread.is_alive() for thread in threads)
    assert errors == []


# Daemon threads inside a session call when the script ends: the interpreter
# unwinds them as they take the lock back, and the process must end with the
# script's own status.
EXIT_WHILE_DAEMONS_CALL = """
import sys, threading, time
import pytamsel as t
session = t.Session("127.0.0.1", 1)
preset = session.GetPresets()[1][0]
calls = {
    "Connected": lambda: session.Connected(),
    "GetPresets": lambda: session.GetPresets(),
    "SeekTo": lambda: session.SeekTo(preset.PK, 100),
    "UpdatePreset": lambda: session.UpdatePreset(preset),
    "GetPlayersForCanvas": lambda: preset.GetPlayersForCanvas(0),
    "SetStateEventCallback": lambda: session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, print, None),
    "Session": lambda: t.Session("127.0.0.1", 1),  # made and deleted
    # made, given a callback and deleted
    "SessionWithCallback": lambda: t.Session("127.0.0.1", 1).SetStateEventCallback(t.TAMSEL_STATE_PRESETS, print,
                                                                                   None),
}
call = calls[sys.argv[1]]
def poll():
    while True:
        call()
for _ in range(4):
    threading.Thread(target=poll, daemon=True).start()
time.sleep(0.1)
sys.exit(7)
"""


@pytest.mark.parametrize("command", ["Connected", "GetPresets", "SeekTo", "UpdatePreset", "GetPlayersForCanvas",
                                     "SetStateEventCallback", "Session", "SessionWithCallback"])
def test_interpreter_exits_with_the_scripts_status_while_daemon_threads_call(command):
    scripts = [subprocess.Popen([sys.executable, "-c", EXIT_WHILE_DAEMONS_CALL, command], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True) for _ in range(8)]
    for script in scripts:
        stdout, stderr = script.communicate(timeout=60)
        assert (script.returncode, stderr) == (7, "")


def test_text_that_is_not_utf8_raises_unicode_decode_error(session):
    status, presets_text, config_text = session.DownloadState()
    assert status == OK and '"Opening"' in presets_text
    nickname_line = next(line for line in config_text.splitlines() if line.startswith("NICKNAME "))
    # The unit stores bytes; 0xFF never occurs in UTF-8.
    assert session.UploadState(presets_text.replace('"Opening"', '"Open%FFing"', 1),
                               config_text.replace(nickname_line, 'NICKNAME "Bad%FFname"')) == OK

    sim.ResetCallCounts()
    with pytest.raises(UnicodeDecodeError):
        session.GetUnitID()
    assert sim.CallCount("GetUnitID") == 1  # raised after the library answered

    status, presets = session.GetPresets()  # records hold the bytes as they are
    assert status == OK
    broken = next(p for p in presets if p.PK == 1)
    with pytest.raises(UnicodeDecodeError):
        broken.Name
    with pytest.raises(UnicodeDecodeError):
        repr(broken)
    assert broken.PK == 1 and repr(next(p for p in presets if p.PK == 2)) == '<Preset "Loop Background", PK 2>'
