; Plays a text held in the EEPROM of an AT90S8515 out on port B, one byte
; every few milliseconds, and starts again at its zero byte.
;
; greeting.hex holds the flash image with the EEPROM contents after it. An
; image that reaches past the flash is listed word by word up to the flash's
; end, and erased 0xFFFF words list as "unknown", which avra refuses; so the
; flash is filled with nop (0x0000) words up to its end, 0x2000, and the EEPROM
; bytes follow from byte address 0x2000 on. Built with avra and srecord:
;   avra -o greeting-flash.hex -e greeting-eeprom.hex greeting.asm
;   srec_cat greeting-flash.hex -intel -fill 0x00 0x0000 0x2000 \
;            greeting-eeprom.hex -intel -offset 0x2000 \
;            -o greeting.hex -intel -output_block_size=16
; List with: kestrow greeting.hex F
		.device AT90S8515
		.equ	SPH	=$3E
		.equ	SPL	=$3D
		.equ	EEARH	=$1F
		.equ	EEARL	=$1E
		.equ	EEDR	=$1D
		.equ	EECR	=$1C
		.equ	PORTB	=$18
		.equ	DDRB	=$17
		.def	XL	=r26
		.def	XH	=r27

		.cseg
		.org	0
		rjmp	reset

reset:		ldi	r16, 0x5F		; stack at the top of the internal SRAM
		out	SPL, r16
		ldi	r16, 0x02
		out	SPH, r16
		ser	r16
		out	DDRB, r16
restart:	clr	XL			; X = EEPROM address of the next byte
		clr	XH
play:		rcall	eeprom_read		; r16 = EEPROM byte at X
		tst	r16
		breq	restart			; a zero byte ends the text
		out	PORTB, r16
		rcall	pause
		adiw	XL, 1
		rjmp	play

; Reads the EEPROM byte at address X into r16.
eeprom_read:	sbic	EECR, 1			; wait while a write is in progress
		rjmp	eeprom_read
		out	EEARH, XH
		out	EEARL, XL
		sbi	EECR, 0			; start the read
		in	r16, EEDR
		ret

pause:		ldi	r17, 0xFF
pause_outer:	ldi	r18, 0xFF
pause_inner:	dec	r18
		brne	pause_inner
		dec	r17
		brne	pause_outer
		ret

		.eseg
		.org	0
text:		.db	"Hello from the EEPROM of an AT90S8515!", 0
