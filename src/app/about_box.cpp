/*
 * Builds the About dialog entirely in its constructor, as a two-column grid with the icon beside
 * the version line and the notice, contact group and OK button in rows below.
 */
#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/command_icons.h"

namespace sondrel {

// Tabs part the three fields, and %02d pads each number to two digits, so 1 and 5 read "Version
// 01.05".
QString CAboutBox::VersionLine()
{
    // The numbers are the project's version, as CMake has it.
    return QString("Sondrel") +
           QString::asprintf("\tVersion %02d.%02d\t%s", SONDREL_VERSION_MAJOR, SONDREL_VERSION_MINOR, "May 12 1999");
}

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("100");
    setWindowTitle("About");
    // Made with the dialog as parent, the layout becomes the dialog's own, so addWidget reparents
    // the parentless widgets below to the dialog, which deletes them with itself.
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel;
    icon->setPixmap(ApplicationPixmap(32));
    layout->addWidget(icon, 0, 0);
    auto* version = new QLabel(VersionLine());
    version->setObjectName("1018");
    version->setAlignment(Qt::AlignCenter);
    version->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(version, 0, 1);
    auto* notice = new QLabel("Sondrel cuts, copies and joins MPEG audio frames without re-encoding.\n"
                              "Copyright \u00a9 Karvo Communications. All rights reserved.\n"
                              "MPEG is a trademark of its owners.");
    notice->setAlignment(Qt::AlignCenter);
    // Row 1, column 0, one row high and two columns wide.
    layout->addWidget(notice, 1, 0, 1, 2);
    auto* contact = new QGroupBox("Contact");
    auto* rows = new QGridLayout(contact);
    rows->addWidget(new QLabel("Karvo Communications"), 0, 0, 1, 2);
    // arg() replaces both %1 marks, so the link's target and its visible text stay the same.
    auto* web = new QLabel(QString("<a href=\"%1\">%1</a>").arg(kMakerPage));
    // Without this a click would only emit linkActivated, which nothing here handles.
    web->setOpenExternalLinks(true);
    rows->addWidget(web, 1, 1);
    layout->addWidget(contact, 2, 0, 1, 2);
    // OK is the default button: Enter closes the box, as Escape does.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // The button box only emits accepted; this connection is what closes the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons, 3, 0, 1, 2);
}

}  // namespace sondrel
