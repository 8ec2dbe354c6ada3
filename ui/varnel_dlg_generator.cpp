// The generator on the analyser window's side: the Generator button, and the sources that give way to
// the generator (ui/generator_control.h runs the generator itself).
#include "ui/varnel_dlg.h"

void CVarnelDlg::OnGenerator() {
    m_generator.OpenPanel();
}

void CVarnelDlg::CloseSources(bool keepInput) {
    if (m_app.m_wave.InputOpen() && !keepInput) CloseAudioInput();
    CloseInputFile();
}

