#pragma once
// The help tooltip of a window: a small always-on-top window of our own, since Qt's tooltip neither
// wraps plain text nor takes a width, colour or timing per window. It wraps its text at the window's
// maximum width (line breaks in the text start new lines), has a pale yellow background, shows at
// once without taking the focus (also over an inactive window) and goes after 32 s. GUI thread only.
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class HelpTip : public QWidget {
  public:
    static constexpr int kPopDownMs = 32000;
    static constexpr int kMainMaxWidth = 480;   // the analyser window's tips
    static constexpr int kPanelMaxWidth = 320;  // the generator's and the scope's

    // A tip belonging to owner (it goes with it), at most maxWidth pixels wide.
    HelpTip(QWidget* owner, int maxWidth);

    // The pointer is at globalPos inside tool toolId, whose rectangle on the screen is toolRect: shows
    // the tool's text at once beside the pointer. Nothing changes while the pointer stays in the tool
    // whose tip shows, or showed and went after its time.
    void ShowTool(int toolId, const QString& text, const QRect& toolRect, QPoint globalPos);
    // The pointer moved to globalPos: leaving the current tool's rectangle ends its tip.
    void PointerAt(QPoint globalPos);
    // Hides the tip and forgets its tool.
    void EndTip();

    int CurrentTool() const { return m_tool; }  // 0 when there is none
    QString Text() const { return m_text; }
    int MaxWidth() const { return m_maxWidth; }
    // The tip's outer size for text: wrapped at the maximum width.
    QSize SizeFor(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect TextRect() const;

    int m_maxWidth;
    int m_tool = 0;
    QRect m_toolRect;
    QString m_text;
    QTimer m_popDown;
};
