#pragma once
// Ids of the dialogs, their controls and the icon.

constexpr int IDD_MAIN = 101;
constexpr int IDD_ABOUT = 7;
constexpr int IDI_APP = 104;

constexpr int IDC_ABOUT = 1001;
constexpr int IDC_OUTPUT_FILE = 1002;
constexpr int IDC_INPUT_PATH = 1003;
constexpr int IDC_OUTPUT_PATH = 1004;
constexpr int IDC_BEGIN = 1005;
constexpr int IDC_END = 1006;
constexpr int IDC_EXIT = 1007;
constexpr int IDC_GO = 1010;
constexpr int IDC_PROGRESS = 1019;
constexpr int IDC_INPUT_FILE = 1022;
constexpr int IDC_DURATION_HMS = 1023;
constexpr int IDC_FRAMES = 1024;
constexpr int IDC_BITRATE = 1025;
constexpr int IDC_SAMPLERATE = 1026;
constexpr int IDC_BY_FRAME = 1027;
constexpr int IDC_BY_TIME = 1028;
constexpr int IDC_DURATION_SEC = 1029;
constexpr int IDC_PERCENT = 1030;
constexpr int IDC_ABOUT_ICON = 1031;
// The About box's OK button has the system's id for OK (IDOK), which Enter sends as well.
constexpr int IDC_OK = 1;
constexpr int IDC_ID3V1 = 1033;
constexpr int IDC_ID3V2 = 1034;
constexpr int IDC_BAD_FRAMES = 1035;
constexpr int IDC_WAVE = 1036;
constexpr int IDC_MPEG_VERSION = 1037;
constexpr int IDC_LAYER = 1038;
constexpr int IDC_VBR_TAG = 1039;
constexpr int IDC_STRIP = 1040;
constexpr int IDC_PLAY = 1045;

// The Split dialog and the button that opens it.
constexpr int IDD_SPLIT = 102;
constexpr int IDC_SPLIT = 1041;
// Cancel has the system's id (IDCANCEL), which Esc sends as well.
constexpr int IDC_CANCEL = 2;
constexpr int IDC_SPLIT_PAUSES = 1101;
constexpr int IDC_SPLIT_PARTS = 1102;
constexpr int IDC_SPLIT_EVERY = 1103;
constexpr int IDC_SPLIT_CUE = 1104;
constexpr int IDC_SPLIT_DECIBELS = 1105;
constexpr int IDC_SPLIT_SECONDS = 1106;
constexpr int IDC_SPLIT_PART_COUNT = 1107;
constexpr int IDC_SPLIT_LENGTH = 1108;
constexpr int IDC_SPLIT_CUE_PATH = 1109;
constexpr int IDC_SPLIT_CUE_FILE = 1110;
constexpr int IDC_SPLIT_FOLDER = 1111;
constexpr int IDC_SPLIT_NAME = 1112;
constexpr int IDC_SPLIT_GAPLESS = 1113;
constexpr int IDC_SPLIT_TAGS_NONE = 1114;
constexpr int IDC_SPLIT_TAGS_COPY = 1115;
constexpr int IDC_SPLIT_TAGS_CUE = 1116;
constexpr int IDC_SPLIT_PIECES = 1117;
