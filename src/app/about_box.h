#pragma once

#include <QDialog>
#include <QString>

namespace sondrel {

// The maker's page the Help menu's web-site entry opens.
inline constexpr const char* kMakerPage = "https://www.karvo.com/";

// "About": the product name, version and build date, and the maker.
class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent = nullptr);
    // "Sondrel\tVersion 03.00\tMay 12 1999"
    static QString VersionLine();
};

}  // namespace sondrel
