/*
 * Builds the help page as one HTML string: a fixed part on the mouse and the keys of the curve,
 * followed by tables made from the live menus. HelpText passes each menu to add_menu, which calls
 * itself for submenus and appends a heading and table for each menu that has commands to list.
 * Labels, keys and status tips are read from the actions at the time of the call, so those tables
 * follow the command table without further care, while the fixed part has to be kept up by hand.
 */
#include "ui/help_text.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QStringList>

namespace sondrel {
namespace {

QString plain(const QString& text)
{
    // "Select &All\tCtrl+A" reads "Select All".
    QString label = text.section('\t', 0, 0);
    // "&&" stands for a real ampersand and a single "&" marks the access key. The control
    // character holds the place of the real one while the marks are removed: "Cut && &Paste"
    // becomes "Cut & Paste".
    label.replace("&&", "\x01").remove('&').replace('\x01', '&');
    // Escaping comes last, since removing "&" afterwards would break entities such as "&amp;".
    return label.toHtmlEscaped();
}

QString keys_of(const QAction* action)
{
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
    // A key the view itself handles is named in the entry's text only.
    const QString shown = action->text().section('\t', 1);
    // Registered shortcuts take precedence. "From &Position\tSpace" has none, so the part after
    // the tab, "Space", is listed.
    if (keys.isEmpty() && !shown.isEmpty())
        keys << shown.toHtmlEscaped();
    return keys.join(", ");
}

void add_menu(QString& html, const QMenu* menu, const QString& path)
{
    // path is finished HTML from the level above, so it is joined as it is and only the new title
    // gets escaped.
    const QString title = path.isEmpty() ? plain(menu->title()) : path + " &gt; " + plain(menu->title());
    // The rows wait here until the loop ends, while submenus write to html directly; their tables
    // therefore come before that of the menu holding them.
    QString rows;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // Handled before the check of the data, because the action that opens a submenu need not
        // carry a command id.
        if (action->menu()) {
            add_menu(html, action->menu(), title);
            continue;
        }
        if (action->data().typeId() != QMetaType::Int)
            continue;  // the recent files' placeholder
        // Filling the three cells in one call keeps a "%" followed by a digit in a label from
        // being taken for a placeholder.
        rows += QString("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(plain(action->text()), keys_of(action), action->statusTip().toHtmlEscaped());
    }
    // A menu with nothing but submenus or skipped entries gets no heading of its own; its title
    // still shows in the paths of its submenus.
    if (!rows.isEmpty())
        html += QString("<h3>%1</h3><table cellspacing=\"0\" cellpadding=\"3\">%2</table>").arg(title, rows);
}

}  // namespace

QString HelpText(const QList<QMenu*>& menus)
{
    QString html =
        "<h2>Sondrel</h2>"
        "<p>Sondrel cuts, copies, pastes and erases whole MPEG audio frames without decoding and re-encoding. "
        "The window shows the decoded waveform, a lane per channel (View, Waveform), or one bar per frame, as "
        "tall as the frame is loud (View, Level Curve); File, Save writes a plain MPEG stream whose joins decode "
        "without a glitch.</p>"
        "<h3>Mouse</h3><table cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><td>Click in the curve</td><td>Places the cursor (red); nothing is selected.</td></tr>"
        "<tr><td>Drag in the curve</td><td>Selects the frames dragged over.</td></tr>"
        "<tr><td>Shift+click</td><td>Extends the selection to the clicked frame.</td></tr>"
        "<tr><td>Drag an end of the selection</td><td>Moves that end (the pointer shows where one can be "
        "grabbed).</td></tr>"
        "<tr><td>Shift while dragging</td><td>A dragged end snaps to markers and to the edges of pauses within a "
        "few pixels; Shift places it freely (View, Snap to Pauses and Markers turns snapping off).</td></tr>"
        "<tr><td>Right button</td><td>Places the cursor; with Shift or Ctrl held, a drag selects.</td></tr>"
        "<tr><td>Click on the time ruler</td><td>Places the cursor there; while playing, playback goes on from "
        "there.</td></tr>"
        "<tr><td>Drag a marker's label</td><td>Moves the marker (a step of undo); hovering shows its whole "
        "name.</td></tr>"
        "<tr><td>Wheel</td><td>Scrolls; with Ctrl it zooms around the pointer.</td></tr>"
        "<tr><td>Level handles</td><td>Beside the level curve, the two triangles set the levels shown at its top "
        "and bottom.</td></tr>"
        "<tr><td>Markers list</td><td>A click goes to the marker, a double click or Enter renames it, Delete "
        "deletes it (and no audio).</td></tr>"
        "</table>"
        "<h3>Keys in the curve</h3><table cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><td>Space</td><td>Plays from the cursor, or stops (Shift+Space plays the selection).</td></tr>"
        "<tr><td>Left, Right</td><td>Move the cursor a frame; with Ctrl a second.</td></tr>"
        "<tr><td>Home, End</td><td>Move the cursor to the start, or after the last frame (a paste there "
        "appends).</td></tr>"
        "<tr><td>Shift with these</td><td>Extends the selection, one frame each press (with Ctrl a second); "
        "without Shift they leave the selection.</td></tr>"
        "<tr><td>Escape</td><td>Selects nothing.</td></tr>"
        "<tr><td>M while playing</td><td>Puts a marker at the play position without asking its name.</td></tr>"
        "</table>"
        "<p>Gain, Loudness and Normalize act on the selection or, with nothing selected, on the whole document, "
        "and say which. A white bar marks the frame before a join until the document is saved. While playing, "
        "editing is off (the status bar says so).</p>";
    for (const QMenu* menu : menus)
        add_menu(html, menu, QString());
    return html;
}

}  // namespace sondrel
