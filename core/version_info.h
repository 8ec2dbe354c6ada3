#pragma once
// The reader of the program's version block: the version texts of the About box and of the start-up
// title. The About box window keeps one of these; the application state holds another for start-up.
#include <string>

class CVarnelApp;

class CAboutDlg {
  public:
    CAboutDlg() = default;
    virtual ~CAboutDlg() = default;

    // Fills the application's m_companyName, m_legalNotice, m_productName, m_productVersion and
    // m_contactLine; 1 when the block was read, 0 (texts untouched) when there is none. GUI thread.
    int ReadVersionInfo(CVarnelApp& app);

    std::string m_versionData;    // the block as loaded (its field values back to back)
    std::string m_versionPrefix;  // "\StringFileInfo\<language><code page>\" of the last translation
};

// The product's name and version as the About box's first line shows them ("Varnel 0.1.0").
std::string ProductLine(const CVarnelApp& app);
// That line read from this build's version block (for --version); the block fills theApp's texts.
std::string ProgramVersionLine();
