"""Loading pytamsel: interpreter check, registration order, docstring."""
import subprocess
import sys

import pytest

import pytamsel

ENUMERATIONS = ["RefreshMode", "ResolutionMode", "HDRMode", "EOTFMode", "KonaAudioConfig", "AssetState",
                "PlaybackEventType", "StatusCode", "UnitRole", "UnitType", "SinkType", "Player",
                "EasyCanvasAlignment", "StateEventType", "CanvasOrientationEnum"]
RECORDS = ["NetworkInfo", "Drive", "KonaHardwareState", "LANTamsel", "TabOrdering", "ExternalAsset", "PresetMark",
           "Preset", "TimeCode", "GenlockSettings", "PresetState", "Mirror", "Coords2D", "Size2D", "Rect", "Cube",
           "Asset", "AssetMetadata", "PinnedAsset", "CanvasOrientation", "ProjectorCanvasConfig", "CanvasInfo"]
FUNCTIONS = ["GetLANTamsels", "AttachAssetToCanvas", "GetPlayerRange", "PlayersToIntegers"]


def test_docstring():
    assert pytamsel.__doc__ == "Interface for controlling Orvalis' Tamsel playback products"


def test_attributes_in_registration_order():
    names = [n for n in vars(pytamsel) if not n.startswith("__")]
    expected = ["Object"]
    for enum_name in ENUMERATIONS:
        expected.append(enum_name)
        # Each enumeration's members are exported right after it.
        expected.extend(getattr(pytamsel, enum_name).__members__)
    expected += RECORDS + ["Session"] + FUNCTIONS
    assert names == expected


def test_exported_members_are_the_enumeration_members():
    assert pytamsel.TAMSEL_SINK_KONA is pytamsel.SinkType.TAMSEL_SINK_KONA
    assert pytamsel.Landscape is pytamsel.CanvasOrientationEnum.Landscape
    assert pytamsel.TAMSEL_STATUS_OK is pytamsel.StatusCode.TAMSEL_STATUS_OK


def test_no_docstrings_of_their_own():
    # Classes carry none; functions only the signature pybind11 writes.
    assert pytamsel.Preset.__doc__ is None
    assert pytamsel.GetPlayerRange.__doc__.startswith("GetPlayerRange(")


def test_signatures_name_the_python_classes():
    assert pytamsel.Preset.LookupCanvasByPlayer.__doc__.startswith(
        "LookupCanvasByPlayer(self: pytamsel.Preset, arg0: pytamsel.Player) -> pytamsel.CanvasInfo")


def test_imports_under_the_interpreter_it_was_built_for():
    # The module is built for the running interpreter's minor version; a fresh
    # interpreter loads it without the mismatch error.
    result = subprocess.run([sys.executable, "-c", "import pytamsel; print(pytamsel.Session.__name__)"],
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "Session"


def test_exports_only_its_entry_point():
    result = subprocess.run(["nm", "-D", "--defined-only", pytamsel.__file__], capture_output=True, text=True)
    if result.returncode != 0:
        pytest.skip("nm is not available")
    functions = [line.split()[-1] for line in result.stdout.splitlines() if line.split()[1] == "T"]
    assert functions == ["PyInit_pytamsel"]
