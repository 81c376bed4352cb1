#pragma once
// The layout of the files the program carries for the firmware update: each
// one is stored behind a 56-byte bitmap header, and the firmware image is
// stored with its lines rearranged. Used by the program and by the build tool
// that prepares the carried files, so both sides share one definition.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Bytes in front of every carried file.
constexpr int ResourcePrefixSize = 56;
// The prefix itself: the headers of a 16 x 16, 24-bit bitmap and CR LF.
QByteArray ResourcePrefix();

// Line ranges of the stored image, one after another from line 0 on, and the
// number of leading characters of a line that never move. Lines after the
// last range stay where they are.
constexpr int ImageRangeCount = 5;
constexpr int ImageRangeSizes[ImageRangeCount] = {6, 7, 8, 5, 6};
constexpr int ImageFixedHead = 9; // ":", byte count, address and record type of a record
// A stored image must hold more lines than the ranges cover.
int ImageRangesEnd();

// Turns the stored lines back into the image's lines: the first and fourth
// ranges get back the tails of their mirror lines, the second and third
// ranges change places, and so do the fourth and fifth. Keeps the number of
// lines; a shorter list is handled with the ranges cut to it.
QStringList UnscrambleFirmwareImage(const QStringList& stored);
// The stored form of an image: the exact inverse of UnscrambleFirmwareImage
// for an image that reaches past the last range and whose lines in the first
// and fourth ranges hold at least ImageFixedHead characters.
QStringList ScrambleFirmwareImage(const QStringList& image);
