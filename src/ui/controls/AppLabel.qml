import QtQuick
import QtQuick.Controls

// A label that shows its text as it is. Qt's own guesses at markup (Text.AutoText) would draw a title, tag or
// file name holding "<b>" in bold and fetch the image an "<img>" names; what the program shows is data, so
// nothing in it is taken for markup.
Label {
    textFormat: Text.PlainText
}
