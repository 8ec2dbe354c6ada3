#pragma once
// The About box (template 80): the program's icon, its name and version, the legal notice, and the
// maker with the contact line, read from the version block when the box initialises. OK and Escape
// close it. GUI thread only.
#include <QDialog>

#include "core/version_info.h"

class CVarnelApp;
class QLabel;

class AboutBox : public QDialog, public CAboutDlg {
  public:
    // A box over owner, built from its template with the dashes of the template in its lines.
    AboutBox(QWidget* owner, CVarnelApp& app);

    // Reads the version block into app and fills the three lines from it; they keep their dashes when
    // there is no block. 1.
    int OnInitDialog();

    // Line 800, 801 or 802.
    QLabel* Line(int id) const;

    // A new box over owner, window-modal, initialised and shown; returns at once. The box deletes
    // itself when closed.
    static AboutBox* Open(QWidget* owner, CVarnelApp& app);

  private:
    CVarnelApp& m_app;
};
