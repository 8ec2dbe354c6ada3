// varnel-icons OUTDIR: writes the program's icon for installing, drawn by the code that draws the
// window's icon: varnel-48.png, varnel-256.png and varnel.svg.
#include <QString>
#include <cstdio>
#include <fstream>

#include "ui/app_icons.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: varnel-icons OUTDIR\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (int size : {48, 256}) {
        const QString path = dir + QString("/varnel-%1.png").arg(size);
        if (!DrawProgramIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "varnel-icons: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    std::ofstream svg(std::string(argv[1]) + "/varnel.svg");
    svg << ProgramIconSvg();
    return svg.good() ? 0 : 1;
}
