"""Enumerations: values, member order, shared values, arithmetic bit sets."""
import pytest

import pytamsel as t


def test_values_and_member_order():
    assert [(n, int(v)) for n, v in t.ResolutionMode.__members__.items()] == [
        ("TAMSEL_RES_INVALID", 0), ("TAMSEL_RES_720P", 1), ("TAMSEL_RES_1080P", 3), ("TAMSEL_RES_1080PSF", 4),
        ("TAMSEL_RES_2160P", 5), ("TAMSEL_RES_2160PSF", 6), ("TAMSEL_RES_DCI_2048", 7),
        ("TAMSEL_RES_DCI_2048PSF", 8), ("TAMSEL_RES_DCI_4096", 9), ("TAMSEL_RES_DCI_4096PSF", 10),
        ("TAMSEL_RES_1080I", 2), ("TAMSEL_RES_MAX", 11)]
    assert [(n, int(v)) for n, v in t.CanvasOrientationEnum.__members__.items()] == [
        ("Invalid", 0), ("Landscape", 4), ("Portrait", 5), ("Single", 2), ("Standard", 3), ("Custom", 1)]
    assert [int(v) for v in t.StatusCode.__members__.values()] == [-1, 0, 1, 2, 3, 4, 5, 6, 7]
    assert [int(v) for v in t.KonaAudioConfig.__members__.values()] == [0, 1, 2, 4, 8, 8, 16, 17]
    assert [int(v) for v in t.SinkType.__members__.values()] == [0, 1, 2, 4, 8, 4]
    assert [int(v) for v in t.Player.__members__.values()] == [0, 1, 2, 4, 8, 8]
    assert list(t.PlaybackEventType.__members__) == [
        "TAMSEL_PBEVENT_END", "TAMSEL_PBEVENT_TAKE", "TAMSEL_PBEVENT_PAUSE", "TAMSEL_PBEVENT_UNPAUSE",
        "TAMSEL_PBEVENT_SEEK"]
    assert int(t.TAMSEL_ECALIGN_STRETCHED) == 15 and int(t.TAMSEL_ECALIGN_MAX) == 16
    assert int(t.TAMSEL_STATE_TIMECODE) == 5 and int(t.TAMSEL_UTYPE_ZIREL) == 4
    assert int(t.TAMSEL_REFRESH_59_94) == 7 and int(t.TAMSEL_HDR_DOLBY) == 3 and int(t.TAMSEL_EOTF_PQ) == 2
    assert int(t.TAMSEL_ASSETSTATE_PROCESSING) == 4 and int(t.TAMSEL_ROLE_MIRROR) == 3


@pytest.mark.parametrize("member, name", [
    (t.SinkType(4), "TAMSEL_SINK_NDI"),
    (t.TAMSEL_SINK_MAXVALUE, "TAMSEL_SINK_NDI"),
    (t.Player(8), "TAMSEL_PLAYER_4"),
    (t.TAMSEL_PLAYER_MAXVALUE, "TAMSEL_PLAYER_4"),
    (t.KonaAudioConfig(8), "TAMSEL_KAC_SDI4"),
    (t.TAMSEL_KAC_MAX_SDI, "TAMSEL_KAC_SDI4"),
])
def test_shared_values_are_named_after_the_first_name(member, name):
    assert member.name == name


def test_status_invalid_is_below_ok():
    assert int(t.TAMSEL_STATUS_INVALID) == -1
    assert int(t.TAMSEL_STATUS_INVALID) < int(t.TAMSEL_STATUS_OK)


def test_bit_sets_combine_into_plain_integers():
    combined = t.TAMSEL_PLAYER_1 | t.TAMSEL_PLAYER_3
    assert type(combined) is int and combined == 5
    assert t.TAMSEL_PLAYER_1 | t.TAMSEL_PLAYER_2 | t.TAMSEL_PLAYER_3 | t.TAMSEL_PLAYER_4 == 15
    assert t.Player(5) == 5 and isinstance(t.Player(5), t.Player)
    assert t.TAMSEL_SINK_KONA | t.TAMSEL_SINK_NDI == 6
    assert t.TAMSEL_KAC_SDI1 | t.TAMSEL_KAC_DUALMODE_FLAG == 17
    assert t.Player(15) & t.TAMSEL_PLAYER_2 == 2


@pytest.mark.parametrize("a, b", [
    (t.TAMSEL_HDR_BT2020, t.TAMSEL_HDR_DCI_P3),
    (t.TAMSEL_RES_720P, t.TAMSEL_RES_1080P),
    (t.TAMSEL_STATE_PRESETS, t.TAMSEL_STATE_ASSETS),
])
def test_other_enumerations_have_no_bitwise_operators(a, b):
    with pytest.raises(TypeError):
        a | b


def test_an_integer_is_not_taken_where_a_member_is_wanted():
    canvas = t.CanvasInfo()
    with pytest.raises(TypeError):
        canvas.SinkTypes = 6
    with pytest.raises(TypeError):
        canvas.SinkTypes = t.TAMSEL_SINK_KONA | t.TAMSEL_SINK_NDI
    canvas.SinkTypes = t.SinkType(t.TAMSEL_SINK_KONA | t.TAMSEL_SINK_NDI)
    assert canvas.SinkTypes == 6
    state = t.KonaHardwareState()
    with pytest.raises(TypeError):
        state.HDRMode = t.TAMSEL_EOTF_PQ  # a member of another enumeration
    assert state.HDRMode == t.TAMSEL_HDR_DISABLED
