; Kestrow v2.04Beta 
;

;***** Specify Device
		.device ATmega328P

;***** I/O Register Definitions
		.equ	SREG	=$3F
		.equ	SPH	=$3E
		.equ	SPL	=$3D
		.equ	SPMCSR	=$37
		.equ	MCUCR	=$35
		.equ	MCUSR	=$34
		.equ	SMCR	=$33
		.equ	ACSR	=$30
		.equ	SPDR	=$2E
		.equ	SPSR	=$2D
		.equ	SPCR	=$2C
		.equ	GPIOR2	=$2B
		.equ	GPIOR1	=$2A
		.equ	OCR0B	=$28
		.equ	OCR0A	=$27
		.equ	TCNT0	=$26
		.equ	TCCR0B	=$25
		.equ	TCCR0A	=$24
		.equ	GTCCR	=$23
		.equ	EEARH	=$22
		.equ	EEARL	=$21
		.equ	EEDR	=$20

		.equ	EECR	=$1F
		.equ	GPIOR0	=$1E
		.equ	EIMSK	=$1D
		.equ	EIFR	=$1C
		.equ	PCIFR	=$1B
		.equ	TIFR2	=$17
		.equ	TIFR1	=$16
		.equ	TIFR0	=$15
		.equ	PORTD	=$0B
		.equ	DDRD	=$0A
		.equ	PIND	=$09
		.equ	PORTC	=$08
		.equ	DDRC	=$07
		.equ	PINC	=$06
		.equ	PORTB	=$05
		.equ	DDRB	=$04
		.equ	PINB	=$03

;***** Extended I/O Register Definitions
		.equ	UCSR0A	=$00C0
		.equ	UCSR0B	=$00C1
		.equ	UBRR0L	=$00C4
		.equ	UBRR0H	=$00C5
		.equ	UDR0	=$00C6

		.def	XL	=r26
		.def	XH	=r27
		.def	YL	=r28
		.def	YH	=r29
		.def	ZL	=r30
		.def	ZH	=r31

;***** Let's do it
;-------------------------------------------------------------------------
		.cseg
		.org 0
;-------------------------------------------------------------------------
; 16128 words the file does not give, from word 0000, are left out
		.org 0x3F00
; jumped to from 3F46
avr3F00:	jmp	RESET_handler		; 3F00 940C 3F3C	; RESET
		jmp	avr3F46		; 3F02 940C 3F46	; INT0
		jmp	avr3F46		; 3F04 940C 3F46	; INT1
		jmp	avr3F46		; 3F06 940C 3F46	; PCINT0
		jmp	avr3F46		; 3F08 940C 3F46	; PCINT1
		jmp	avr3F46		; 3F0A 940C 3F46	; PCINT2
		jmp	avr3F46		; 3F0C 940C 3F46	; WDT
		jmp	avr3F46		; 3F0E 940C 3F46	; TIMER2_COMPA
		jmp	avr3F46		; 3F10 940C 3F46	; TIMER2_COMPB
		jmp	avr3F46		; 3F12 940C 3F46	; TIMER2_OVF
		jmp	avr3F46		; 3F14 940C 3F46	; TIMER1_CAPT
		jmp	avr3F46		; 3F16 940C 3F46	; TIMER1_COMPA
		jmp	avr3F46		; 3F18 940C 3F46	; TIMER1_COMPB
		jmp	avr3F46		; 3F1A 940C 3F46	; TIMER1_OVF
		jmp	avr3F46		; 3F1C 940C 3F46	; TIMER0_COMPA
		jmp	avr3F46		; 3F1E 940C 3F46	; TIMER0_COMPB
		jmp	avr3F46		; 3F20 940C 3F46	; TIMER0_OVF
		jmp	avr3F46		; 3F22 940C 3F46	; SPI_STC
		jmp	avr3F46		; 3F24 940C 3F46	; USART_RX
		jmp	avr3F46		; 3F26 940C 3F46	; USART_UDRE
		jmp	avr3F46		; 3F28 940C 3F46	; USART_TX
		jmp	avr3F46		; 3F2A 940C 3F46	; ADC
		jmp	avr3F46		; 3F2C 940C 3F46	; EE_READY
		jmp	avr3F46		; 3F2E 940C 3F46	; ANALOG_COMP
		jmp	avr3F46		; 3F30 940C 3F46	; TWI
		jmp	avr3F46		; 3F32 940C 3F46	; SPM_READY
avr3F34:	.db	"Hello, world!", 0x0D, 0x0A, 0x00		; 3F34
; jumped to from 3F00
RESET_handler:	clr	r1			; 3F3C 2411
		out	SREG, r1		; 3F3D BE1F
		ser	YL			; 3F3E EFCF
		ldi	YH, 0x08		; 3F3F E0D8
		out	SPH, YH		; 3F40 BFDE
		out	SPL, YL		; 3F41 BFCD
		call	sub3F48		; 3F42 940E 3F48
		jmp	avr3F5E		; 3F44 940C 3F5E
; jumped to from 3F02, 3F04, 3F06, 3F08, 3F0A, 3F0C, 3F0E, 3F10 and 17 more
avr3F46:	jmp	avr3F00		; 3F46 940C 3F00
;-------------------------------------------------------------------------
; called from 3F42
sub3F48:	sts	UBRR0H, r1		; 3F48 9210 00C5
		ldi	r24, 0x67		; 3F4A E687
		sts	UBRR0L, r24		; 3F4B 9380 00C4
		ldi	r24, 0x08		; 3F4D E088
		sts	UCSR0B, r24		; 3F4E 9380 00C1
; branched to from 3F54
avr3F50:	ldi	ZL, low(2*avr3F34)		; 3F50 E6E8
		ldi	ZH, high(2*avr3F34)		; 3F51 E7FE
; jumped to from 3F5D
avr3F52:	lpm	r24, Z		; 3F52 9184
		tst	r24			; 3F53 2388
		breq	avr3F50		; 3F54 F3D9
		lpm	r24, Z		; 3F55 9184
; jumped to from 3F59
avr3F56:	lds	r25, UCSR0A		; 3F56 9190 00C0
		sbrs	r25, 5		; 3F58 FF95
		rjmp	avr3F56		; 3F59 CFFC
		sts	UDR0, r24		; 3F5A 9380 00C6
		adiw	ZL, 0x01		; 3F5C 9631
		rjmp	avr3F52		; 3F5D CFF4
; jumped to from 3F44
avr3F5E:	cli				; 3F5E 94F8
; jumped to from 3F5F
avr3F5F:	rjmp	avr3F5F		; 3F5F CFFF

		.exit
