#include "platform/webbrowser.h"

TWebBrowser::TWebBrowser() = default;

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate(const QString& filePath)
{
    last_ = filePath;
}
