light beam(output varying color C=0)
	{

	/* Surface attributes */

	/* Lighting */
	Cl = C ; 

	/* Mix */
	}


