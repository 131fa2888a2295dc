"""Record classes: construction, attributes, references into parents, display strings."""
import gc

import pytest

import pytamsel as t

GIB = 1 << 30


# --- Classes and constructors ---------------------------------------------------

def test_bases():
    for name in ["NetworkInfo", "Drive", "KonaHardwareState", "LANTamsel", "TabOrdering", "ExternalAsset",
                 "PresetMark", "Preset", "TimeCode", "GenlockSettings", "PresetState", "Mirror", "Asset",
                 "AssetMetadata", "PinnedAsset", "CanvasOrientation", "ProjectorCanvasConfig", "CanvasInfo"]:
        assert getattr(t, name).__bases__ == (t.Object,), name
    assert t.Rect.__bases__ == (t.Size2D, t.Coords2D)
    assert t.Cube.__bases__ == (t.Rect,)
    for plain in (t.Coords2D, t.Size2D, t.Session):
        assert not issubclass(plain, t.Object), plain


def test_value_initialised_records():
    preset = t.Preset()
    assert (preset.Name, preset.Notes, preset.Color) == ("", "", "")
    assert preset.Canvases == [] and preset.Gotos == {} and preset.Countdowns == {}
    assert preset.Volume == [] and preset.TabDisplayOrder == {} and preset.SinkOptions == {}
    assert [preset.PK, preset.Loop, preset.Link, preset.DissolveInMS, preset.DissolveOutMS, preset.FadeInMS,
            preset.FadeOutMS, preset.InPosition, preset.OutPosition] == [0] * 9
    assert preset.FreezeAtEnd is False

    kona = t.KonaHardwareState()
    assert kona.Resolutions == [t.TAMSEL_RES_INVALID] * 4
    assert (kona.RefreshRate, kona.HDRMode, kona.EOTFSetting, kona.ConstLumin) == (
        t.TAMSEL_REFRESH_INVALID, t.TAMSEL_HDR_DISABLED, t.TAMSEL_EOTF_NORMAL, False)

    metadata = t.AssetMetadata()
    assert (metadata.Resolution.Width, metadata.Resolution.Height, metadata.TotalSize, metadata.Duration) == (0, 0, 0, 0)
    cube = t.Cube()
    assert (cube.Width, cube.Height, cube.X, cube.Y, cube.Z, cube.Depth) == (0,) * 6
    canvas = t.CanvasInfo()
    assert canvas.SinkTypes == t.TAMSEL_SINK_INVALID and canvas.Assets == [] and canvas.Index == 0
    assert canvas.CanvasCfg.Orientation.Orientation == t.Invalid


def test_constructors_with_values():
    assert (t.Coords2D(-5, 7).X, t.Coords2D(-5, 7).Y) == (-5, 7)
    assert (t.Size2D(1920, 1080).Width, t.Size2D(1920, 1080).Height) == (1920, 1080)
    orientation = t.CanvasOrientation(t.Landscape)
    assert orientation.Orientation == t.Landscape
    assert (orientation.CustomCoords.X, orientation.CustomCoords.Y) == (0, 0)
    custom = t.CanvasOrientation(t.Custom, t.Coords2D(3, 4))
    assert custom.Orientation == t.Custom and (custom.CustomCoords.X, custom.CustomCoords.Y) == (3, 4)


@pytest.mark.parametrize("make", [
    lambda: t.Size2D("1920", 1080),
    lambda: t.Coords2D(1.5, 2),
    lambda: t.Size2D(Width=1, Height=2),  # positional only
    lambda: t.CanvasOrientation(4),  # an integer is not a member
    lambda: t.Rect(1, 2),
    lambda: t.Preset("name"),
])
def test_constructors_refuse_other_arguments(make):
    with pytest.raises(TypeError):
        make()


def test_hidden_fields_are_not_offered():
    assert not hasattr(t.Preset(), "Reserved")
    assert not hasattr(t.KonaHardwareState(), "AudioConfig")


# --- Attribute conversions -------------------------------------------------------

def test_attribute_round_trips():
    asset = t.PinnedAsset()
    asset.FullPath = "/mnt/Assets/Grüße ☃.mov"
    asset.Hue = 2  # any number
    asset.Contrast = 0.5
    assert asset.FullPath == "/mnt/Assets/Grüße ☃.mov"
    assert (asset.Hue, asset.Contrast) == (2.0, 0.5)
    drive = t.Drive()
    drive.Total = 1 << 40
    assert drive.Total == 1 << 40
    metadata = t.AssetMetadata()
    metadata.TotalSize = (1 << 64) - 1
    assert metadata.TotalSize == (1 << 64) - 1
    preset = t.Preset()
    preset.Volume = (1, 65535)
    preset.SinkOptions = {"kona": '{\n    "AudioCfg": 5\n}\n'}
    assert preset.Volume == [1, 65535]
    assert preset.SinkOptions == {"kona": '{\n    "AudioCfg": 5\n}\n'}


@pytest.mark.parametrize("record, name, value", [
    (t.Preset(), "PK", "1"),
    (t.Preset(), "PK", 1.0),
    (t.Preset(), "PK", 1 << 31),
    (t.Preset(), "Name", 5),
    (t.Preset(), "Volume", [70000]),
    (t.Preset(), "Volume", [-1]),
    (t.Preset(), "Canvases", [t.Preset()]),
    (t.Preset(), "Gotos", {"a": t.PresetMark()}),
    (t.PresetState(), "CurrentLoop", -1),
    (t.ProjectorCanvasConfig(), "NumOutputs", -1),
    (t.ProjectorCanvasConfig(), "Dimensions", t.Coords2D()),
    (t.KonaHardwareState(), "Resolutions", [t.TAMSEL_RES_720P] * 3),
    (t.KonaHardwareState(), "Resolutions", [t.TAMSEL_RES_720P] * 5),
    (t.KonaHardwareState(), "Resolutions", [1, 1, 1, 1]),
    (t.KonaHardwareState(), "RefreshRate", 3),
    (t.AssetMetadata(), "TotalSize", -1),
])
def test_unconvertible_values_raise_type_error_and_change_nothing(record, name, value):
    before = getattr(record, name)
    with pytest.raises(TypeError):
        setattr(record, name, value)
    assert getattr(record, name) == before


# --- References into the parent ----------------------------------------------------

def test_nested_record_is_a_reference_that_keeps_the_parent_alive():
    config = t.ProjectorCanvasConfig()
    dimensions = config.Dimensions
    dimensions.Width = 3840
    assert config.Dimensions.Width == 3840
    config.Dimensions = t.Size2D(1280, 720)  # assignment copies into the field
    assert (dimensions.Width, dimensions.Height) == (1280, 720)

    orphan = t.ProjectorCanvasConfig().Orientation.CustomCoords
    gc.collect()
    orphan.X = 12
    assert orphan.X == 12


def test_enumeration_attribute_is_a_reference_to_the_field():
    kona = t.KonaHardwareState()
    rate = kona.RefreshRate
    kona.RefreshRate = t.TAMSEL_REFRESH_50
    assert rate == t.TAMSEL_REFRESH_50
    resolutions = kona.Resolutions
    kona.Resolutions = [t.TAMSEL_RES_1080P, t.TAMSEL_RES_720P, t.TAMSEL_RES_2160P, t.TAMSEL_RES_1080I]
    assert resolutions == [t.TAMSEL_RES_1080P, t.TAMSEL_RES_720P, t.TAMSEL_RES_2160P, t.TAMSEL_RES_1080I]


def make_preset():
    preset = t.Preset()
    preset.Name = "Opening"
    canvas = t.CanvasInfo()
    canvas.CanvasCfg.NumOutputs = 1
    asset = t.PinnedAsset()
    asset.FullPath = "/mnt/Assets/a-long-path-that-does-not-fit-in-a-small-string.mov"
    canvas.Assets = [asset]
    preset.Canvases = [canvas]
    mark = t.PresetMark()
    mark.ID, mark.TimeMS, mark.Name = 1, 5000, "a countdown name longer than small strings"
    preset.Countdowns = {1: mark}
    ordering = t.TabOrdering()
    ordering.TabID, ordering.Index = "Show", 3
    preset.TabDisplayOrder = {"Show": ordering}
    return preset


def test_lists_and_dicts_are_new_containers_of_references():
    preset = make_preset()
    canvases = preset.Canvases
    canvases.append(t.CanvasInfo())
    assert len(preset.Canvases) == 1  # the list is a copy
    preset.Canvases[0].CanvasCfg.NumOutputs = 2  # its elements are references
    assert preset.Canvases[0].CanvasCfg.NumOutputs == 2
    preset.Canvases[0].Assets[0].PinnedCoords.Width = 640
    assert preset.Canvases[0].Assets[0].PinnedCoords.Width == 640

    countdowns = preset.Countdowns
    del countdowns[1]
    assert list(preset.Countdowns) == [1]
    preset.Countdowns[1].Name = "renamed"
    preset.TabDisplayOrder["Show"].Index = 7
    assert preset.Countdowns[1].Name == "renamed" and preset.TabDisplayOrder["Show"].Index == 7

    preset.Canvases = preset.Canvases + [t.CanvasInfo()]  # assignment replaces the list
    assert len(preset.Canvases) == 2


def test_element_reference_keeps_the_preset_alive():
    mark = make_preset().Countdowns[1]
    asset = make_preset().Canvases[0].Assets[0]
    gc.collect()
    assert mark.Name == "a countdown name longer than small strings"
    assert asset.FullPath.endswith("small-string.mov")


def test_references_survive_replacing_their_container():
    preset = make_preset()
    canvas = preset.Canvases[0]
    asset = canvas.Assets[0]
    mark = preset.Countdowns[1]
    ordering = preset.TabDisplayOrder["Show"]
    preset.Canvases = [t.CanvasInfo() for _ in range(50)]  # new storage
    preset.Countdowns = {n: t.PresetMark() for n in range(50)}
    preset.TabDisplayOrder = {}
    churn = [make_preset() for _ in range(200)]  # reuse freed memory, if any
    del churn
    # The earlier objects show the values the elements had when replaced.
    assert canvas.CanvasCfg.NumOutputs == 1
    assert asset.FullPath == "/mnt/Assets/a-long-path-that-does-not-fit-in-a-small-string.mov"
    assert mark.Name == "a countdown name longer than small strings"
    assert (ordering.TabID, ordering.Index) == ("Show", 3)
    assert len(preset.Canvases) == 50 and preset.Canvases[0].CanvasCfg.NumOutputs == 0
    # Changing them no longer changes the preset.
    canvas.Index = 9
    assert [c.Index for c in preset.Canvases] == [0] * 50


def test_replaced_nested_list_keeps_references_valid():
    preset = make_preset()
    asset = preset.Canvases[0].Assets[0]
    preset.Canvases[0].Assets = [t.PinnedAsset() for _ in range(20)]
    assert asset.FullPath.endswith("small-string.mov")
    assert len(preset.Canvases[0].Assets) == 20


def test_cube_seen_through_its_bases():
    cube = t.Cube()
    cube.Width, cube.Height, cube.X, cube.Y, cube.Z, cube.Depth = 1, 2, 3, 4, 5, 6
    assert isinstance(cube, t.Rect) and isinstance(cube, t.Size2D) and isinstance(cube, t.Coords2D)
    assert t.Size2D.Height.__get__(cube) == 2 and t.Coords2D.Y.__get__(cube) == 4
    pinned = t.PinnedAsset()
    pinned.PinnedCoords = cube
    assert (pinned.PinnedCoords.X, pinned.PinnedCoords.Depth) == (3, 6)


# --- Display strings ---------------------------------------------------------------

def record(cls, **fields):
    made = cls()
    for name, value in fields.items():
        setattr(made, name, value)
    return made


def cube(w, h, x, y, z, d):
    return record(t.Cube, Width=w, Height=h, X=x, Y=y, Z=z, Depth=d)


@pytest.mark.parametrize("value, text", [
    (record(t.NetworkInfo, CableConnected=True, IP="10.0.0.5", Subnet="255.255.255.0", AdapterID=1),
     "<NetworkInfo, CableConnected: True, IP: 10.0.0.5, Subnet: 255.255.255.0>"),
    (record(t.Drive, Mountpoint="/mnt/Assets", Free=GIB + GIB // 2, Total=4 * GIB - 1),
     "<Drive /mnt/Assets, 1/3 GiB free>"),
    (record(t.Drive, Mountpoint="E:\\", Free=-(GIB + GIB // 2), Total=0),
     "<Drive E:\\, -1/0 GiB free>"),
    (record(t.LANTamsel, GUID="G-1", Nickname="G-1", IP="127.0.0.1", CommunicatorVersion="2.4"),
     "<LANTamsel with GUID G-1 at IP 127.0.0.1 running version 2.4>"),
    (record(t.LANTamsel, GUID="G-1", Nickname="Stage left", IP="127.0.0.2", CommunicatorVersion="2.4"),
     '<LANTamsel with GUID G-1 and nick "Stage left" at IP 127.0.0.2 running version 2.4>'),
    (record(t.TabOrdering, TabID="", Index=-2), '<TabOrdering for tab ID "" with index -2>'),
    (record(t.ExternalAsset, FullPath="/media/USB1/clip.mov", Filename="clip.mov"),
     "<ExternalAsset at path /media/USB1/clip.mov>"),
    (record(t.PresetMark, Name="Intro", TimeMS=90000, ID=4), '<PresetMark "Intro", time 90000>'),
    (record(t.Preset, Name="Show", PK=12), '<Preset "Show", PK 12>'),
    (record(t.TimeCode, PK=3, Time=-1), "<TimeCode for PK 3 with time -1>"),
    (record(t.GenlockSettings, Genlocked=True, FormatString="1080p25", HorzValue=-4, VertValue=2),
     "<GenlockSettings, Genlocked at 1080p25, Horz -4, Vert 2>"),
    (record(t.GenlockSettings, Genlocked=False, FormatString="1080p25", HorzValue=0, VertValue=0),
     "<GenlockSettings, Freerun, Horz 0, Vert 0>"),
    (record(t.PresetState, PK=2, IsPlaying=True, IsPaused=False, IsSelected=True, CurrentLoop=4294967295,
            TRT=30000),
     "<PresetState for PK 2, IsPlaying: True, IsPaused: False, IsSelected: True, CurrentLoop: 4294967295, "
     "TRT: 30000>"),
    (record(t.Mirror, UnitID="U-7", IP="127.0.0.3", Busy=False, IsAlive=True),
     "<Mirror U-7 at IP 127.0.0.3, Busy: False, IsAlive: True>"),
    (t.Coords2D(-5, 7), "<Coords2D of -5,7>"),
    (t.Size2D(1920, 1080), "<Size2D of 1920,1080>"),
    (record(t.Rect, Width=1, Height=2, X=-3, Y=4), "<Rect of W:1, H:2, X:-3, Y:4>"),
    (cube(1, 2, 3, 4, 5, 6), "<Cube of W:1, H:2, X:3, Y:4, D:6, Z:5>"),
    (record(t.Asset, FullPath="/mnt/Assets/a.mov"), '<Asset "/mnt/Assets/a.mov">'),
    (record(t.AssetMetadata, FilePath="D:\\b.mp4"), '<AssetMetadata for "D:\\b.mp4">'),
])
def test_display_strings(value, text):
    assert repr(value) == text


def test_classes_without_display_string_use_the_default():
    for cls in (t.Object, t.PinnedAsset, t.CanvasOrientation, t.ProjectorCanvasConfig, t.CanvasInfo):
        assert repr(cls()).startswith("<pytamsel.%s object at 0x" % cls.__name__)


def kona(resolutions, rate):
    return record(t.KonaHardwareState, Resolutions=resolutions, RefreshRate=rate, HDRMode=t.TAMSEL_HDR_DOLBY,
                  EOTFSetting=t.TAMSEL_EOTF_PQ, ConstLumin=True)


def test_kona_display_string_lists_four_modes_each_followed_by_a_comma():
    state = kona([t.TAMSEL_RES_1080P, t.TAMSEL_RES_720P, t.TAMSEL_RES_2160PSF, t.TAMSEL_RES_1080I],
                 t.TAMSEL_REFRESH_59_94)
    # The client library's display texts; HDR, transfer function and luminance are not shown.
    assert repr(state) == "<KonaHardwareState of [1080p,720p,2160PsF,1080i,]@59.94>"


@pytest.mark.parametrize("resolutions, rate", [
    ([t.TAMSEL_RES_1080P] * 3 + [t.TAMSEL_RES_INVALID], t.TAMSEL_REFRESH_25),
    ([t.TAMSEL_RES_MAX] + [t.TAMSEL_RES_1080P] * 3, t.TAMSEL_REFRESH_25),
    ([t.TAMSEL_RES_1080P] * 4, t.TAMSEL_REFRESH_MAX),
    ([t.TAMSEL_RES_1080P] * 4, t.TAMSEL_REFRESH_INVALID),
])
def test_kona_display_string_without_display_text_raises_index_error(resolutions, rate):
    with pytest.raises(IndexError):
        repr(kona(resolutions, rate))
