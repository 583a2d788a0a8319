light beam()
	{
	color C ; 

	/* Surface attributes */

	/* Lighting */
	Cl = C ; 

	/* Mix */
	}


