#pragma once

namespace sondrel {

// Command IDs: the numbers menus, tool bars and accelerators name commands by.
enum CommandId : int {
    ID_PLAY_FROM_BEGINNING = 32773,
    ID_PLAY_UNSELECTED = 32774,
    ID_PLAY_FROM_POSITION = 32776,
    ID_PLAY_COMPLETE = 32777,
    ID_PLAY_STOP = 32778,
    ID_PLAY_PAUSE = 32779,
    ID_PLAY_BEHIND_SELECTION = 32780,
    ID_PLAY_SELECTED = 32781,
    ID_PLAY_LOOP = 32782,
    ID_ZOOM_NORMAL = 32783,
    ID_ZOOM_OUT = 32784,
    ID_ZOOM_IN = 32785,
    ID_ZOOM_FIT = 32790,
    ID_ZOOM_SELECTION = 32791,
    ID_EDIT_SELECT_RANGE = 32792,
    ID_PLAY_GO_TO = 32793,
    ID_MARKER_ADD = 32794,
    ID_MARKER_RENAME = 32795,
    ID_MARKER_DELETE = 32796,
    ID_MARKER_NEXT = 32797,
    ID_MARKER_PREVIOUS = 32798,
    ID_PLAY_FIND_PAUSES = 32799,
    ID_FILE_SPLIT = 32800,
    ID_FILE_EXPORT_CUE = 32801,
    ID_FILE_IMPORT_CUE = 32802,
    ID_EDIT_LOUDER = 32803,
    ID_EDIT_SOFTER = 32804,
    ID_EDIT_GAIN = 32805,
    ID_EDIT_FADE_IN = 32806,
    ID_EDIT_FADE_OUT = 32807,
    ID_ANALYSE_LOUDNESS = 32808,
    ID_ANALYSE_NORMALIZE = 32809,
    ID_EDIT_SELECT_NONE = 32810,
    // Space: plays from the cursor, or stops (in no menu; the two it
    // stands for are).
    ID_PLAY_TOGGLE = 32811,
    // How the view draws the document: its decoded waveform, or a bar of
    // each frame's level.
    ID_VIEW_WAVEFORM = 32812,
    ID_VIEW_LEVEL_CURVE = 32813,
    // Selection edges and markers being dragged snap to pause edges and markers.
    ID_VIEW_SNAP = 32814,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_CLEAR_ALL = 57633,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
};

// The tool bars, by the IDs that are also their object names.
enum ToolBarId : int {
    kStandardToolBar = 128,
    kPlayToolBar = 26658,
    kZoomToolBar = 26659,
};

}  // namespace sondrel

namespace sondrel {

// Commands of the application, the main window and the document window.
enum FrameCommandId : int {
    ID_CONFIGURATION = 147,
    // This value falls in a gap of CommandId, between 32785 and 32790. The compiler accepts equal
    // values in separate enums, so check both lists before taking a free number.
    ID_WEBSITE_KARVO = 32787,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_SEND_MAIL = 57612,
    ID_FILE_MRU_FILE1 = 57616,  // .. 57620
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_AUDIOBAR = 59424,
    ID_VIEW_INFOBAR = 59425,
    ID_VIEW_PLAYBAR = 59426,
    ID_VIEW_ZOOMBAR = 59427,
    ID_VIEW_MARKERS = 59428,
};

// Matches the ids reserved from ID_FILE_MRU_FILE1: 57616 + 5 - 1 = 57620. The block has room for
// 16 entries at most, since 57632 is ID_EDIT_CLEAR.
constexpr int kRecentFiles = 5;

}  // namespace sondrel
