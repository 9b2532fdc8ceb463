/*
 * Turns an alpha from 0 to 255 into the opacity fraction that Qt takes.
 */
#include "foundation/windows/transparency.h"

#include "foundation/chatsettings.h"

#include <QWidget>

void SetTransparency(QWidget *window, bool enable, int alpha) {
  if (!window) return;
  window->setWindowOpacity(enable ? qBound(0, alpha, 255) / 255.0 : 1.0);
}

void ApplyTransparency(QWidget *window, const ChatSettings &settings) {
  // A Translevel of 20 gives alpha 200, an opacity of about 0.78; from 26 up the bound holds alpha
  // at 255.
  if (settings.Trans == 1) SetTransparency(window, true, settings.Translevel * 10);
}
