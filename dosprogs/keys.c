/* KEYS.COM: a program driven by keys read through INT 16h. It shows each key's scan code
 * and character until Esc, and ends with the number of keys before Esc as its return
 * code. */
#include <stdio.h>

#define ESC_SCAN 1

/* INT 16h function 00h: the next key, scan code in the high byte. */
unsigned int read_key()
{
#asm
  xor ah,ah
  int $16
#endasm
}

int main()
{
  unsigned int key;
  int count = 0;
  printf("KEYS.COM: press keys, Esc ends\n");
  for (;;) {
    key = read_key();
    if ((key >> 8) == ESC_SCAN) break;
    ++count;
    printf("key %d: scan %02x char %02x\n", count, key >> 8, key & 0xFF);
  }
  printf("KEYS.COM: %d keys\n", count);
  return count;
}
