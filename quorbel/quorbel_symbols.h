/* The names of the standard symbols: the numbered texts of the current net, pin and part and of
 * the design's title block, which CopySymbol, SymbolLength, WriteSymbol and GetStandardSymbol
 * take as their index. An index from 0 to 33 that has no name here gives an empty text, and 0
 * from GetStandardSymbol.
 *
 * quorbel.h includes this header. It holds nothing but the list, so that a program that binds
 * the operations by name itself can use the names without the library's declarations.
 */
#ifndef QUORBEL_SYMBOLS_H
#define QUORBEL_SYMBOLS_H

typedef enum {
  /// The net's name; a net that KiCad named itself is named by its kind and node number, such
  /// as "N00012".
  QUORBEL_SYMBOL_NET_NAME = 0,
  /// The net-name kind, one character, which GetStandardSymbol gives as its code: 'L' a label
  /// inside a sheet, 'P' a power or global name, 'N' a net KiCad named itself, 'U' the net of
  /// an unconnected pin.
  QUORBEL_SYMBOL_NET_NAME_KIND = 2,
  /// The part's reference.
  QUORBEL_SYMBOL_REFERENCE = 3,
  /// The pin's number.
  QUORBEL_SYMBOL_PIN_NUMBER = 4,
  /// The pin's name; empty where the netlist gives none.
  QUORBEL_SYMBOL_PIN_NAME = 5,
  /// The part's value.
  QUORBEL_SYMBOL_VALUE = 7,
  /// The part's second text, its footprint; empty where it has none.
  QUORBEL_SYMBOL_FOOTPRINT = 8,
  /// The pin-type code, 0 to 8, which GetStandardSymbol gives as a number; 8 has no pin map
  /// entry.
  QUORBEL_SYMBOL_PIN_TYPE = 9,
  /// The net's node number, as text at the current number width.
  QUORBEL_SYMBOL_NODE_NUMBER = 10,
  /// The part's time stamp; "00000000" where it lists none.
  QUORBEL_SYMBOL_TIME_STAMP = 11,
  /// The title block: the schematic document, date, revision, title, company and comments 1
  /// to 4, in this order of their indices.
  QUORBEL_SYMBOL_TITLE_SOURCE = 25,
  QUORBEL_SYMBOL_TITLE_DATE = 26,
  QUORBEL_SYMBOL_TITLE_REVISION = 27,
  QUORBEL_SYMBOL_TITLE_NAME = 28,
  QUORBEL_SYMBOL_TITLE_COMPANY = 29,
  QUORBEL_SYMBOL_TITLE_COMMENT_1 = 30,
  QUORBEL_SYMBOL_TITLE_COMMENT_2 = 31,
  QUORBEL_SYMBOL_TITLE_COMMENT_3 = 32,
  QUORBEL_SYMBOL_TITLE_COMMENT_4 = 33
} quorbel_symbol;

#endif /* QUORBEL_SYMBOLS_H */
