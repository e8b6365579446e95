; Kestrow v2.04Beta 
;
; Assemble with: avr-gcc -nostdlib -mmcu=atmega328p listing.S -o listing.elf

;***** Specify Device
;		ATmega328P

;***** I/O Register Definitions
		.equ	SREG, 0x3F
		.equ	SPH, 0x3E
		.equ	SPL, 0x3D
		.equ	SPMCSR, 0x37
		.equ	MCUCR, 0x35
		.equ	MCUSR, 0x34
		.equ	SMCR, 0x33
		.equ	ACSR, 0x30
		.equ	SPDR, 0x2E
		.equ	SPSR, 0x2D
		.equ	SPCR, 0x2C
		.equ	GPIOR2, 0x2B
		.equ	GPIOR1, 0x2A
		.equ	OCR0B, 0x28
		.equ	OCR0A, 0x27
		.equ	TCNT0, 0x26
		.equ	TCCR0B, 0x25
		.equ	TCCR0A, 0x24
		.equ	GTCCR, 0x23
		.equ	EEARH, 0x22
		.equ	EEARL, 0x21
		.equ	EEDR, 0x20

		.equ	EECR, 0x1F
		.equ	GPIOR0, 0x1E
		.equ	EIMSK, 0x1D
		.equ	EIFR, 0x1C
		.equ	PCIFR, 0x1B
		.equ	TIFR2, 0x17
		.equ	TIFR1, 0x16
		.equ	TIFR0, 0x15
		.equ	PORTD, 0x0B
		.equ	DDRD, 0x0A
		.equ	PIND, 0x09
		.equ	PORTC, 0x08
		.equ	DDRC, 0x07
		.equ	PINC, 0x06
		.equ	PORTB, 0x05
		.equ	DDRB, 0x04
		.equ	PINB, 0x03

;***** Extended I/O Register Definitions
		.equ	UCSR0A, 0x00C0
		.equ	UCSR0B, 0x00C1
		.equ	UBRR0L, 0x00C4
		.equ	UBRR0H, 0x00C5
		.equ	UDR0, 0x00C6

#define XL r26
#define XH r27
#define YL r28
#define YH r29
#define ZL r30
#define ZH r31

;***** Let's do it
;-------------------------------------------------------------------------
		.text
		.org 0
.Lflash:
;-------------------------------------------------------------------------
; jumped to from 0046
avr0000:	jmp	RESET_handler		; 0000 940C 003C	; RESET
		jmp	avr0046		; 0002 940C 0046	; INT0
		jmp	avr0046		; 0004 940C 0046	; INT1
		jmp	avr0046		; 0006 940C 0046	; PCINT0
		jmp	avr0046		; 0008 940C 0046	; PCINT1
		jmp	avr0046		; 000A 940C 0046	; PCINT2
		jmp	avr0046		; 000C 940C 0046	; WDT
		jmp	avr0046		; 000E 940C 0046	; TIMER2_COMPA
		jmp	avr0046		; 0010 940C 0046	; TIMER2_COMPB
		jmp	avr0046		; 0012 940C 0046	; TIMER2_OVF
		jmp	avr0046		; 0014 940C 0046	; TIMER1_CAPT
		jmp	avr0046		; 0016 940C 0046	; TIMER1_COMPA
		jmp	avr0046		; 0018 940C 0046	; TIMER1_COMPB
		jmp	avr0046		; 001A 940C 0046	; TIMER1_OVF
		jmp	avr0046		; 001C 940C 0046	; TIMER0_COMPA
		jmp	avr0046		; 001E 940C 0046	; TIMER0_COMPB
		jmp	avr0046		; 0020 940C 0046	; TIMER0_OVF
		jmp	avr0046		; 0022 940C 0046	; SPI_STC
		jmp	avr0046		; 0024 940C 0046	; USART_RX
		jmp	avr0046		; 0026 940C 0046	; USART_UDRE
		jmp	avr0046		; 0028 940C 0046	; USART_TX
		jmp	avr0046		; 002A 940C 0046	; ADC
		jmp	avr0046		; 002C 940C 0046	; EE_READY
		jmp	avr0046		; 002E 940C 0046	; ANALOG_COMP
		jmp	avr0046		; 0030 940C 0046	; TWI
		jmp	avr0046		; 0032 940C 0046	; SPM_READY
avr0034:	.ascii	"Hello, world!"		; 0034
		.byte	0x0D, 0x0A, 0x00
; jumped to from 0000
RESET_handler:	clr	r1			; 003C 2411
		out	SREG, r1		; 003D BE1F
		ser	YL			; 003E EFCF
		ldi	YH, 0x08		; 003F E0D8
		out	SPH, YH		; 0040 BFDE
		out	SPL, YL		; 0041 BFCD
		call	sub0048		; 0042 940E 0048
		jmp	avr005E		; 0044 940C 005E
; jumped to from 0002, 0004, 0006, 0008, 000A, 000C, 000E, 0010 and 17 more
avr0046:	jmp	avr0000		; 0046 940C 0000
;-------------------------------------------------------------------------
; called from 0042
sub0048:	sts	UBRR0H, r1		; 0048 9210 00C5
		ldi	r24, 0x67		; 004A E687
		sts	UBRR0L, r24		; 004B 9380 00C4
		ldi	r24, 0x08		; 004D E088
		sts	UCSR0B, r24		; 004E 9380 00C1
; branched to from 0054
avr0050:	ldi	ZL, lo8(avr0034)		; 0050 E6E8
		ldi	ZH, hi8(avr0034)		; 0051 E0F0
; jumped to from 005D
avr0052:	lpm	r24, Z		; 0052 9184
		tst	r24			; 0053 2388
		breq	avr0050		; 0054 F3D9
		lpm	r24, Z		; 0055 9184
; jumped to from 0059
avr0056:	lds	r25, UCSR0A		; 0056 9190 00C0
		sbrs	r25, 5		; 0058 FF95
		rjmp	avr0056		; 0059 CFFC
		sts	UDR0, r24		; 005A 9380 00C6
		adiw	ZL, 0x01		; 005C 9631
		rjmp	avr0052		; 005D CFF4
; jumped to from 0044
avr005E:	cli				; 005E 94F8
; jumped to from 005F
avr005F:	rjmp	avr005F		; 005F CFFF

		.end
